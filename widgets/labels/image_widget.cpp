/*
 * Draws one frame out of a vertical strip: the constructor sizes the control to a single frame,
 * set_frame stores an index and asks for a repaint, and draw cuts that frame's rows out of the
 * strip.
 */
#include "widgets/labels/image_widget.h"

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

namespace {

std::int32_t frame_height(const qor::MaskView& strip, std::int32_t frame_count) {
    // The division drops leftover rows, so a 100-pixel strip of 3 frames gives 33; a count of zero
    // or less gives height 0 instead of dividing by it.
    return frame_count > 0 ? qor::layout_height(strip) / frame_count : 0;
}

} // namespace

ImageWidget::ImageWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, qor::MaskView strip,
                         std::int32_t frame_count, std::uint32_t colour, std::uint32_t background)
    : Control(editor, x, y, qor::layout_width(strip), frame_height(strip, frame_count)), strip_(strip), frame_count_(frame_count),
      colour_(colour), background_(background) {}

void ImageWidget::draw(qor::Canvas canvas, qor::Rect) {
    // set_frame stores its index unchecked, so this test keeps the cut inside the strip.
    if (frame_ < 0 || frame_ >= frame_count_) return;
    const std::int32_t h = frame_height(strip_, frame_count_);
    const qor::MaskView frame = qor::view_part(strip_, {0, frame_ * h, qor::layout_width(strip_), (frame_ + 1) * h});
    qor::draw_mask_on(canvas, frame, colour_, background_);
}

void ImageWidget::set_frame(std::int32_t frame) {
    if (frame == frame_) return;
    frame_ = frame;
    invalidate();
}

} // namespace Morvane
