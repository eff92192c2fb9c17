/*
 * Turns presses and drags into a handle position in whole pixels, draws the handle there and
 * reports changes to the editor by id. A press records the pointer and the position as the drag's
 * origin, moves work from that origin, and the release ends the drag. Drag-and-drop events go to
 * drop_, whose highlight state picks how the handle is drawn.
 */
#include "widgets/sliders/hslider_control.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/fine_drag.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"

namespace Morvane {

namespace {
constexpr std::int32_t kTooltipGap = 4;
}

// A handle wider than the control gives a range of 0, which holds the position at 0. A negative
// default passes std::min unchanged, so reset() can still recognise it.
HSliderControl::HSliderControl(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height, qor::MaskView handle,
                               std::int32_t default_position)
    : Control(editor, x, y, width, height), id_(id), handle_(handle), range_(std::max(0, width - qor::layout_width(handle))) {
    // A default past the end would put the handle off the track and the value above 1.
    default_position_ = std::min(default_position, range_);
}

double HSliderControl::value() const {
    return range_ > 0 ? position_ / range_ : 0.0;
}

// Clamps before scaling, so the position stays within the range: with a range of 90, 0.333 gives
// 29.97 and is stored as 30.
void HSliderControl::set_value(double value) {
    position_ = static_cast<float>(std::lround(std::clamp(value, 0.0, 1.0) * range_));
    invalidate();
}

void HSliderControl::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t top = (height() - qor::layout_height(handle_)) / 2;
    const std::int32_t left = static_cast<std::int32_t>(std::floor(position_ + 0.5f));
    if (drop_.highlighted())
        qor::draw_mask(canvas, handle_, left, top, palette::kSliderHighlight);
    else
        qor::copy_mask_grey(canvas, handle_, left, top);
}

void HSliderControl::show_tooltip(bool anchored) {
    const float value = range_ > 0 ? position_ / static_cast<float>(range_) : 0.0f;
    if (!anchored) {
        gestures::call_if_set(tooltip_, value, 0, 0);
        return;
    }
    const qor::Point anchor = to_window(width() / 2, height() + kTooltipGap);
    gestures::call_if_set(tooltip_, value, anchor.x, anchor.y);
}

void HSliderControl::reset() {
    if (default_position_ < 0) return;
    position_ = static_cast<float>(default_position_);
    invalidate();
    editor.control_changed(id_);
    show_tooltip(true);
}

void HSliderControl::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    switch (gestures::classify_press(flags)) {
    case gestures::Press::reset: reset(); return;
    case gestures::Press::right_click: gestures::call_if_set(right_click_); return;
    case gestures::Press::drag: break;
    }
    dragging_ = true;
    // A press on the handle grabs it where it is; beside it the handle
    // first jumps to centre on the pointer.
    const std::int32_t handle_width = qor::layout_width(handle_);
    // With a handle 10 wide and a range of 90, a press at 50 beside the handle puts it at 45; one
    // at 98 would give 93 and is held at 90.
    if (x < position_ || x >= position_ + handle_width) {
        position_ = static_cast<float>(std::clamp(x - handle_width / 2, 0, range_));
        invalidate();
        editor.control_changed(id_);
    }
    // Taken after the jump, so the drag continues from where the handle now is.
    drag_start_x_ = x;
    drag_start_position_ = position_;
    capture_mouse();
    show_tooltip(true);
}

void HSliderControl::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    if (!dragging_) return;
    // Measured from the press, not from the last move, so a pointer that overshoots an end must
    // come back before the handle leaves it.
    const std::int32_t moved = gestures::drag_units(x - drag_start_x_, flags.shift);
    const float position =
        static_cast<float>(std::clamp(moved + static_cast<std::int32_t>(drag_start_position_), 0, range_));
    if (position == position_) return;
    position_ = position;
    invalidate();
    editor.control_changed(id_);
    show_tooltip(false);
}

void HSliderControl::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags flags) {
    if (gestures::double_click_resets(flags)) reset();
}

void HSliderControl::on_mouse_up(std::int32_t, std::int32_t) {
    // A reset or right click does not capture the mouse, so its release must not reach
    // release_mouse().
    if (!dragging_) return;
    dragging_ = false;
    release_mouse();
}

void HSliderControl::on_mouse_leave() { drop_.leave(); }

void HSliderControl::on_drag_over(std::int32_t, std::int32_t, std::uint32_t) { drop_.drag_over(); }

void HSliderControl::on_drop(std::uint32_t payload) { drop_.drop(payload); }

} // namespace Morvane
