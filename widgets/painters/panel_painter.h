#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/scale.h"

namespace Morvane {

// The background of a bordered popup panel, drawn without an image: a
// raised interior, a 2-pixel border and rounded corners. Bound as a
// container's background, it paints only the part of the panel that a
// repaint asks for.
struct PanelPainter {
    static constexpr std::int32_t kBorder = 2;   // width of the border bands
    static constexpr std::int32_t kCorner = 5;   // a corner's side; corner_mask holds four, 2 x 2

    std::int32_t width;
    std::int32_t height;
    qor::MaskView corner_mask;   // 10 x 10 layout: top-left, top-right / bottom-left, bottom-right quadrants

    // The panel's top-left corner lies at (dst_x - src_x, dst_y - src_y);
    // (dst_x, dst_y, w, h) is the block of the canvas to paint.
    void operator()(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x,
                    std::int32_t dst_y, std::int32_t w, std::int32_t h) const;

    // The usual corners, drawn at a zoom (device pixels, for a panel drawn
    // at that zoom): in each quadrant a quarter ring around its inner
    // corner, as wide as the border bands. They live as long as the process.
    static qor::MaskView round_corners(qor::Scale scale = {});
};

} // namespace Morvane
