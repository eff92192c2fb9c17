/*
 * Copies the image to the given point; image must be valid whenever this runs.
 */
#include "widgets/painters/opaque_image_painter.h"

#include "framework/gui/pixels.h"

namespace Morvane {

void OpaqueImagePainter::operator()(qor::Canvas canvas, std::int32_t x, std::int32_t y) const {
    qor::copy_image(image->view(), canvas, x, y);
}

} // namespace Morvane
