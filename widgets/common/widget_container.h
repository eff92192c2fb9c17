#pragma once

#include <cstdint>

#include "framework/gui/images.h"
#include "framework/gui/inplace_function.h"
#include "framework/gui/widget_container.h"

namespace Morvane {

// A container that restores its own background under the damaged part
// before its children draw over it, so a repaint of any clip is complete.
class WidgetContainer : public qor::WidgetContainer {
public:
    // Paints the w x h block at (src_x, src_y) of the background to (dst_x, dst_y) of the canvas.
    using Painter = qor::InplaceFunction<void(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y,
                                              std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h),
                                         48>;

    using qor::WidgetContainer::WidgetContainer;

    void draw(qor::Canvas canvas, qor::Rect clip) override;

    Painter background;
};

// The usual background: an opaque copy from a colour image whose block at
// (x, y) lies under the container's top-left corner.
struct ImageCopyPainter {
    const qor::ColorImage* image;
    std::int32_t x = 0;
    std::int32_t y = 0;

    void operator()(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y,
                    std::int32_t w, std::int32_t h) const;
};

} // namespace Morvane
