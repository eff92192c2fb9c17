#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

// A toggle's face: a mask centred on the button in a colour, over a filled
// well when fill is set (0: the container's background shows).
struct LabelFace {
    qor::MaskView mask;
    std::uint32_t colour;
    std::uint32_t fill;

    void operator()(qor::Canvas canvas, std::int32_t, std::int32_t) const {
        const std::int32_t w = qor::layout_width(canvas), h = qor::layout_height(canvas);
        if (fill) qor::fill_rect(canvas, {0, 0, w, h}, fill);
        qor::draw_mask(canvas, mask, (w - qor::layout_width(mask)) / 2, (h - qor::layout_height(mask)) / 2, colour);
    }
};

// One cell's part of a two-cell switch strip: the block at (sx, sy) of a
// mask drawn in a colour, over a fill when set.
struct CellFace {
    qor::MaskView mask;
    std::uint32_t colour;
    std::uint32_t fill;

    void operator()(qor::Canvas canvas, std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy, std::int32_t w,
                    std::int32_t h) const {
        if (fill) qor::fill_rect(canvas, {dx, dy, dx + w, dy + h}, fill);
        qor::draw_mask(canvas, mask, sx, sy, dx, dy, w, h, colour);
    }
};

} // namespace Morvane
