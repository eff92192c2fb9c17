/*
 * Draws the stored mask at the given point in the painter's colour.
 */
#include "widgets/painters/tinted_mask_painter.h"

#include "framework/gui/pixels.h"

namespace Morvane {

void TintedMaskPainter::operator()(qor::Canvas canvas, std::int32_t x, std::int32_t y) const {
    qor::draw_mask(canvas, mask, x, y, colour);
}

} // namespace Morvane
