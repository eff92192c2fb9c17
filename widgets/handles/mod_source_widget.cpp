/*
 * Shows one frame of an icon strip as a handle and turns mouse events into a drag or a click. The
 * state setter and the hover handlers ask for a repaint only when their field really changes. A
 * press starts the drag and the release decides about the click; the two share no flag.
 */
#include "widgets/handles/mod_source_widget.h"

#include <algorithm>

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

namespace {

// The drag image: the grip of frame 0 without its top row.
constexpr std::int32_t kDragWidth = 15;
constexpr std::int32_t kDragHeight = 14;
constexpr std::int32_t kDragTop = 1;
// A strip this narrow holds no usable frames.
constexpr std::int32_t kMinStripWidth = 10;

} // namespace

ModSourceWidget::ModSourceWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, qor::MaskView icon_strip,
                                 std::uint32_t payload)
    : Control(editor, x, y, qor::layout_width(icon_strip) / kFrames, qor::layout_height(icon_strip)),
      strip_(icon_strip), payload_(payload) {}

void ModSourceWidget::set_state(int frame) {
    if (frame == state_) return;
    state_ = frame;
    invalidate();
}

void ModSourceWidget::draw(qor::Canvas canvas, qor::Rect) {
    if (qor::layout_width(strip_) <= kMinStripWidth || !strip_.bytes) return;
    // set_state stores any number, so the frame index is limited here: a state of 12 draws frame
    // 10.
    const int frame = hovered_ ? 0 : std::clamp(state_, 0, kFrames - 1);
    const std::int32_t fw = frame_width();
    qor::draw_mask(canvas, strip_, frame * fw, 0, 0, 0, std::min(fw, qor::layout_width(canvas)),
                   std::min(qor::layout_height(strip_), qor::layout_height(canvas)), kIconColour);
}

qor::MaskView ModSourceWidget::drag_image(const qor::MaskView& strip) {
    const std::int32_t w = qor::layout_width(strip), h = qor::layout_height(strip);
    if (!strip.bytes || h <= kDragTop) return {};
    // The bottom row is exclusive: a strip 24 high gives rows 1 to 14, one 10 high gives rows 1 to
    // 9.
    return qor::view_part(strip, {0, kDragTop, std::min(kDragWidth, w), kDragTop + std::min(kDragHeight, h - kDragTop)});
}

void ModSourceWidget::on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) {
    const qor::MaskView image = drag_image(strip_);
    // Without an image there is no drag at all, so a press on an empty strip does nothing.
    if (image.bytes) start_drag(payload_, image);
}

void ModSourceWidget::on_mouse_up(std::int32_t, std::int32_t) {
    if (state_ != 0 && click_callback) click_callback();
}

void ModSourceWidget::on_mouse_move(std::int32_t, std::int32_t, qor::MouseFlags) {
    if (hovered_) return;
    hovered_ = true;
    invalidate();
}

void ModSourceWidget::on_mouse_leave() {
    if (!hovered_) return;
    hovered_ = false;
    invalidate();
}

} // namespace Morvane
