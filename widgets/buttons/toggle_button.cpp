/*
 * Keeps one on/off state that selects the painter, flipped by presses and set silently by
 * set_state().
 */
#include "widgets/buttons/toggle_button.h"

#include "framework/gui/editor.h"

namespace Morvane {

void ToggleButton::draw(qor::Canvas canvas, qor::Rect) {
    const PointPainter& painter = painters_[state_];
    if (painter) painter(canvas, offset_.x, offset_.y);
}

void ToggleButton::on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) {
    // Flipped before the notification so that the receiver reads the new state.
    state_ = !state_;
    invalidate();
    if (toggle_callback)
        toggle_callback();
    else
        editor.control_changed(id_);
}

void ToggleButton::set_state(bool state) {
    if (state == state_) return;
    state_ = state;
    invalidate();
}

} // namespace Morvane
