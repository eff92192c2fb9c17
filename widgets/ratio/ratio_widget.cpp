/*
 * Shows and edits a number held as whole thousandths in value_, so 1500 is drawn as 1.500. A press
 * stores the step of the digit under it in drag_step_, and later moves turn the vertical distance
 * from the press into multiples of that step. Drags and the wheel both go through take, which
 * limits the value, shows the tooltip and notifies the editor; set_value bypasses that path and
 * stays silent. Modulation drags are separate: on_drag_over records the part under the pointer in
 * active_part_, which draw highlights and on_drop uses to choose a callback.
 */
#include "widgets/ratio/ratio_widget.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"

namespace Morvane {

namespace {

constexpr int kDigits = 5;
constexpr int kPowers[kDigits] = {1, 10, 100, 1000, 10000};
// Upward drags change the digit under the press by one per this many pixels.
constexpr std::int32_t kPixelsPerStep = 16;
constexpr std::int32_t kTooltipGap = 4;
// The modulation bar: 74 pixels for a range of 1, centred on the ratio.
constexpr double kModulationSpan = 74.0;
constexpr std::int32_t kModulationTop = 24;
constexpr std::int32_t kModulationBottom = 28;

// Below 2 thousandths the ratio drops to the smallest one.
int limited(int value) {
    if (value > RatioWidget::kHighest) return RatioWidget::kHighest;
    // Zero and negative results of a drag or wheel turn also end up at 1, so the value never
    // reaches 0.
    return value < 2 ? 1 : value;
}

} // namespace

RatioWidget::RatioWidget(std::uint32_t id, qor::Editor& editor, const qor::MaskImage& digits, std::int32_t x,
                         std::int32_t y)
    : Control(editor, x, y, kWidth, kHeight), id_(id), strip_(&digits),
      digit_width_(qor::layout_width(digits.view()) / 10) {}

std::int32_t RatioWidget::digit_x(int i) const {
    const std::int32_t b = digit_width_;
    // A gap between the integer digits and the decimals leaves room for the
    // point that the panel background paints.
    const std::int32_t positions[kDigits] = {4 * b + 15, 3 * b + 13, 2 * b + 11, b + 3, 1};
    // With 12-pixel digits the integer digits start at 1 and 15 and the decimals at 35, 49 and 63,
    // which leaves 8 pixels for the point.
    return positions[i];
}

int RatioWidget::step_at(std::int32_t x) const {
    const std::int32_t b = digit_width_;
    // The limits fall in the gaps between digits: 32, 48 and 62 for 12-pixel digits. Both integer
    // digits share the step 1000, and part_at uses this same first limit, so the two agree on
    // where the fraction starts.
    if (x < 2 * b + 8) return 1000;
    if (x < 3 * b + 12) return 100;
    if (x < 4 * b + 14) return 10;
    return 1;
}

RatioWidget::Part RatioWidget::part_at(std::int32_t x) const {
    return x < 2 * digit_width_ + 8 ? Part::integer : Part::fraction;
}

void RatioWidget::set_value(double ratio) {
    // Clamped while still a double, so a huge ratio cannot overflow the conversion to int.
    const double thousandths = std::clamp(ratio * 1000.0, 0.0, static_cast<double>(kHighest));
    value_ = limited(static_cast<int>(std::lround(thousandths)));
    invalidate();
}

void RatioWidget::set_modulation_range(float lo, float hi) {
    lo_ = lo;
    hi_ = hi;
    invalidate();
}

void RatioWidget::draw(qor::Canvas canvas, qor::Rect) {
    const qor::MaskView strip = strip_->view();
    for (int i = 0; i < kDigits; ++i) {
        const int digit = value_ / kPowers[i] % 10;
        // A leading zero is left out: 2500 shows as 2.500, not 02.500.
        if (i == kDigits - 1 && digit == 0) continue;
        const bool active = i < 3 ? active_part_ == Part::fraction : active_part_ == Part::integer;
        qor::draw_mask(canvas, strip, digit * digit_width_, 0, digit_x(i), 0, digit_width_, qor::layout_height(strip),
                       active ? palette::kHighlight : palette::kText);
    }
    const std::int32_t w = width();
    // The range is an offset from the ratio, with 0 in the middle: -0.5 to 0.5 fills pixels 1 to
    // 75, while an empty range at 0 puts both ends at 38 and draws nothing.
    const auto x0 =
        std::min(static_cast<std::int32_t>(std::lround(std::max(0.0, lo_ + 0.5) * kModulationSpan)) + 1, w);
    const auto x1 =
        std::min(static_cast<std::int32_t>(std::lround(std::min(1.0, hi_ + 0.5) * kModulationSpan)) + 1, w);
    if (x0 < x1) qor::fill_rect(canvas, {x0, kModulationTop, x1, kModulationBottom}, palette::kModulation);
}

void RatioWidget::show_tooltip(bool anchored) {
    if (!anchored) {
        gestures::call_if_set(tooltip_, static_cast<float>(value_), 0, 0);
        return;
    }
    const qor::Point anchor = to_window(width() / 2, height() + kTooltipGap);
    gestures::call_if_set(tooltip_, static_cast<float>(value_), anchor.x, anchor.y);
}

void RatioWidget::take(int value, bool anchored) {
    value = limited(value);
    // Compared after limiting, so dragging on past either end sends no further notifications.
    if (value == value_) return;
    // Must come before show_tooltip, which reads value_.
    value_ = value;
    show_tooltip(anchored);
    editor.control_changed(id_);
    invalidate();
}

void RatioWidget::clear_fraction() {
    // On the integer part the reset goes to 1; elsewhere it keeps the
    // integer part (at least 2) and clears the decimals.
    if (drag_step_ == 1000) {
        value_ = kUnity;
    } else {
        // From a decimal digit 3456 becomes 3000, while 1750 and 250 both become 1000.
        value_ = value_ / 1000 * 1000;
        if (value_ < 2000) value_ = kUnity;
    }
    editor.control_changed(id_);
    invalidate();
}

void RatioWidget::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    // Set before the press is classified, because clear_fraction reads it to choose between its
    // two resets.
    drag_step_ = step_at(x);
    switch (gestures::classify_press(flags)) {
    case gestures::Press::reset: clear_fraction(); return;
    case gestures::Press::right_click: gestures::call_if_set(right_click_); return;
    case gestures::Press::drag: break;
    }
    dragging_ = true;
    drag_start_value_ = value_;
    drag_start_y_ = y;
    show_tooltip(true);
    capture_mouse();
}

void RatioWidget::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags flags) {
    if (gestures::double_click_resets(flags)) clear_fraction();
}

void RatioWidget::on_mouse_move(std::int32_t, std::int32_t y, qor::MouseFlags) {
    if (!dragging_) return;
    // Worked out from the start of the drag rather than from the last move, so moving back
    // restores the starting value. From 1500 with step 100, 40 pixels up is 2 steps and gives
    // 1700; less than 16 pixels either way changes nothing.
    take(drag_start_value_ + (drag_start_y_ - y) / kPixelsPerStep * drag_step_, false);
}

void RatioWidget::on_mouse_wheel(std::int32_t x, std::int32_t, std::uint16_t, std::int32_t steps) {
    // Uses the digit under the pointer now, not the step kept from a press.
    take(value_ + steps * step_at(x), true);
}

void RatioWidget::on_mouse_up(std::int32_t, std::int32_t) {
    dragging_ = false;
    release_mouse();
}

void RatioWidget::on_drag_over(std::int32_t x, std::int32_t, std::uint32_t) {
    const Part part = part_at(x);
    if (part == active_part_) return;
    active_part_ = part;
    invalidate();
}

void RatioWidget::on_mouse_leave() {
    gestures::call_if_set(leave_);
    // Kept during a drag, since a step of 0 would make the next move jump back to the starting
    // value.
    if (!dragging_) drag_step_ = 0;
    active_part_ = Part::none;
    invalidate();
}

void RatioWidget::on_drop(std::uint32_t payload) {
    // The drop brings no position, so the part comes from the last on_drag_over; if the pointer
    // has left since then, neither callback runs.
    if (active_part_ == Part::fraction) gestures::call_if_set(fraction_drop_, payload);
    if (active_part_ == Part::integer) gestures::call_if_set(integer_drop_, payload);
    active_part_ = Part::none;
    invalidate();
}

} // namespace Morvane
