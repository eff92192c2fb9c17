/*
 * Turns drags, wheel notches and resets into a normalised value and picks the strip frame that
 * shows it. These gestures go through take, which stores value and frame and tells the caller
 * whether to notify; set_value bypasses it and stays silent. step_position_ mirrors the value on a
 * scale from 0 to steps - 1, and the wheel moves on from that mirror. ModKnob forwards its mouse
 * events here and uses the change callback to mark its ring for rebuilding.
 */
#include "widgets/knobs/knob.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"
#include "widgets/gestures/fine_drag.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"
#include "widgets/gestures/wheel_step.h"

namespace Morvane {

namespace {

// Upward movement raises the value; this many pixels cover the whole range.
constexpr double kPixelsPerRange = 256.0;
// The tooltip sits this far below the knob.
constexpr std::int32_t kTooltipGap = 12;

// Called while the base class is being initialised, so a count of 0 throws before the strip height
// is divided by it.
std::uint64_t checked_frames(std::uint64_t frames) {
    if (frames == 0) throw std::invalid_argument("Knob: a frame strip needs at least one frame");
    return frames;
}

} // namespace

// Only the address of strip is kept, so the image has to outlive the knob.
Knob::Knob(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::uint64_t frames,
           const qor::MaskImage& strip, std::uint32_t colour, double default_value)
    : Control(editor, x, y, qor::layout_width(strip.view()),
              static_cast<std::int32_t>(static_cast<std::uint64_t>(qor::layout_height(strip.view())) / checked_frames(frames))),
      id_(id), strip_(&strip), colour_(colour), frames_(frames), default_(default_value) {}

void Knob::paint_frame(const qor::Canvas& canvas, std::int32_t x, std::int32_t y) const {
    // Layout units throughout: the strip's frames and the canvas at their zoom.
    const qor::MaskView strip = strip_->view();
    const std::int32_t frame_height =
        static_cast<std::int32_t>(static_cast<std::uint64_t>(qor::layout_height(strip)) / frames_);
    const std::int32_t w = std::min(qor::layout_width(canvas) - x, qor::layout_width(strip));
    const std::int32_t h = std::min(qor::layout_height(canvas) - y, frame_height);
    if (w <= 0 || h <= 0) return;
    qor::draw_mask(canvas, strip, 0, static_cast<std::int32_t>(frame_) * frame_height, x, y, w, h, colour_);
}

void Knob::draw(qor::Canvas canvas, qor::Rect) {
    paint_frame(canvas, 0, 0);
}

std::uint64_t Knob::frame_of(double value) const {
    // Rounds to the nearest frame: with 5 frames, 0.3 gives floor(1.2 + 0.5) = 1. The value has to
    // lie in 0 to 1, which the callers ensure by clamping.
    return static_cast<std::uint64_t>(std::floor(static_cast<double>(frames_ - 1) * value + 0.5));
}

bool Knob::take(double value) {
    const bool changed = value != value_;
    value_ = value;
    const std::uint64_t frame = frame_of(value);
    // A small movement can change the value within one frame; that calls for a notification but no
    // repaint of the knob.
    if (frame != frame_) {
        frame_ = frame;
        invalidate();
    }
    return changed;
}

void Knob::notify_change() {
    editor.control_changed(id_);
    gestures::call_if_set(change_);
}

void Knob::show_tooltip_below() {
    const qor::Point anchor = to_window(width() / 2, height() + kTooltipGap);
    gestures::call_if_set(tooltip_, static_cast<float>(value_), anchor.x, anchor.y);
}

void Knob::set_value(double value) {
    value_ = std::clamp(value, 0.0, 1.0);
    // The position is not rounded to a step: with 5 steps, 0.3 becomes 1.2, and one wheel notch up
    // leads to 2.2, a value of 0.55.
    if (stepped()) step_position_ = static_cast<double>(steps_ - 1) * value_;
    frame_ = frame_of(value_);
    invalidate();
}

void Knob::set_steps(std::uint64_t steps) {
    steps_ = steps;
    if (stepped()) step_position_ = static_cast<double>(steps_ - 1) * value_;
}

void Knob::reset() {
    if (default_ < 0.0) return;
    const double value = std::min(default_, 1.0);
    if (stepped()) step_position_ = static_cast<double>(steps_ - 1) * value;
    // A knob already at its default sends no notification and shows no tooltip.
    if (!take(value)) return;
    notify_change();
    show_tooltip_below();
}

void Knob::on_mouse_down(std::int32_t, std::int32_t y, qor::MouseFlags flags) {
    // Ctrl is checked before the button, so Ctrl with the right button resets.
    switch (gestures::classify_press(flags)) {
    case gestures::Press::reset: reset(); return;
    case gestures::Press::right_click: gestures::call_if_set(right_click_); return;
    case gestures::Press::drag: break;
    }
    // A further press during a drag keeps the starting value and the movement gathered so far.
    if (!pressed_) {
        drag_start_y_ = last_y_ = y;
        drag_start_value_ = value_;
        accumulated_delta_ = 0.0;
    }
    show_tooltip_below();
    pressed_ = true;
    capture_mouse();
}

void Knob::on_mouse_move(std::int32_t, std::int32_t y, qor::MouseFlags flags) {
    if (!pressed_) return;
    // Movement is added event by event, so a change of Shift weights only what follows: 64 units
    // up add 0.25, or 0.0625 with Shift. The sum itself is not clamped: from 0.75, 128 units up
    // give 1.25, held at 1.0, and the first 64 units back down leave it there.
    accumulated_delta_ += (y - last_y_) * gestures::drag_scale(flags.shift) * (-1.0 / kPixelsPerRange);
    last_y_ = y;
    double value = std::clamp(drag_start_value_ + accumulated_delta_, 0.0, 1.0);
    if (stepped()) {
        step_position_ = value * static_cast<double>(steps_ - 1);
        // Shift moves freely between the steps.
        if (!flags.shift) {
            // Rounding touches the value and not the running sum, so small movements add up until
            // they pass half a step.
            step_position_ = std::floor(step_position_ + 0.5);
            value = step_position_ / static_cast<double>(steps_ - 1);
        }
    }
    if (!take(value)) return;
    gestures::call_if_set(tooltip_, static_cast<float>(value_), 0, 0);
    notify_change();
}

void Knob::on_mouse_up(std::int32_t, std::int32_t) {
    pressed_ = false;
    release_mouse();
}

void Knob::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags flags) {
    if (gestures::double_click_resets(flags)) reset();
}

void Knob::on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t steps) {
    // A continuous knob ignores the wheel; with 2 or more steps the divisor below is at least 1.
    if (steps_ < 2) return;
    const double last = static_cast<double>(steps_ - 1);
    step_position_ = gestures::wheel_step(step_position_, steps, 0.0, last);
    if (take(step_position_ / last)) notify_change();
}

void Knob::on_mouse_leave() {
    // pressed_ stays as it is, so leaving the knob does not end a drag.
    gestures::call_if_set(leave_);
}

} // namespace Morvane
