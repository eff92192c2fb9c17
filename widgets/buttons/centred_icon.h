#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

// An icon button's face: the icon centred in the button (integer halves, so
// an odd remainder leaves the extra pixel on the right and bottom).
inline void draw_centred_icon(const qor::Canvas& canvas, const qor::MaskView& icon, std::uint32_t colour) {
    qor::draw_mask(canvas, icon, (qor::layout_width(canvas) - qor::layout_width(icon)) / 2,
                   (qor::layout_height(canvas) - qor::layout_height(icon)) / 2, colour);
}

} // namespace Morvane
