/*
 * Fills the damaged part of a container from its painter, if one is set, and then lets the base
 * class draw.
 */
#include "widgets/common/widget_container.h"

#include "framework/gui/pixels.h"

namespace Morvane {

void WidgetContainer::draw(qor::Canvas canvas, qor::Rect clip) {
    // Source and destination are the same point, so the background stays fixed whichever clip is
    // repainted.
    if (background) background(canvas, clip.left, clip.top, clip.left, clip.top, clip.width(), clip.height());
    qor::WidgetContainer::draw(canvas, clip);
}

void ImageCopyPainter::operator()(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x,
                                  std::int32_t dst_y, std::int32_t w, std::int32_t h) const {
    qor::copy_image(image->view(), x + src_x, y + src_y, canvas, dst_x, dst_y, w, h);
}

} // namespace Morvane
