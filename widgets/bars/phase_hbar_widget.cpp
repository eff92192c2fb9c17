/*
 * Shows and edits a whole-degree phase held in 0 ... kFree. User edits from drag and wheel go
 * through take(), which repaints and tells the editor when the phase changed, while set_phase()
 * does the same without telling it. A drag works from the position and phase saved at the press.
 * The drop handlers forward to drop_, whose highlighted state draw() reads to replace the bar with
 * a full-track fill.
 */
#include "widgets/bars/phase_hbar_widget.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"

namespace Morvane {

namespace {

constexpr int kQuarter = 90;
// Without Shift a pixel of drag is worth this many degrees before snapping.
constexpr int kDegreesPerPixel = 4;
constexpr std::int32_t kBarBottom = 16;
constexpr std::int32_t kTextX = 8;
constexpr std::int32_t kTextY = 1;
// The modulation indicator's rows, counted up from the indicator row.
constexpr std::int32_t kIndicatorTop = 6;
constexpr std::int32_t kIndicatorBottom = 2;

} // namespace

PhaseHBarWidget::PhaseHBarWidget(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height, std::int32_t indicator_row,
                                 const qor::BitmapFont& font)
    : Control(editor, x, y, width, height), indicator_row_(indicator_row), id_(id), font_(&font) {}

void PhaseHBarWidget::set_phase(int phase) {
    // Clamped before the comparison, so 400 while already at 360 causes no repaint.
    phase = std::clamp(phase, 0, kFree);
    if (phase == phase_) return;
    phase_ = phase;
    invalidate();
}

void PhaseHBarWidget::set_show_indicator(bool show) {
    show_indicator_ = show;
    invalidate();
}

void PhaseHBarWidget::set_modulation_range(float lo, float hi) {
    lo_ = lo;
    hi_ = hi;
    invalidate();
}

void PhaseHBarWidget::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t w = width();
    const bool highlighted = drop_.highlighted();
    if (highlighted) {
        qor::fill_rect(canvas, {1, 1, std::min(w, kTrack), kBarBottom}, palette::kHighlight);
    } else {
        // A quarter turn is 20 of the 80 track pixels: 90 fills x 1 up to, not including, 21.
        const auto a = static_cast<std::int32_t>(std::lround(phase_ * static_cast<double>(kTrack) / 360.0));
        qor::fill_rect(canvas, {1, 1, std::min(a + 1, w), kBarBottom}, palette::kBar);
    }

    char digits[8];
    std::string_view text = "Free";
    std::uint32_t colour = palette::kInk;
    if (phase_ <= kFree - 1) {
        // The clamps on phase_ keep this to three digits at most, well inside the buffer; no
        // terminator is needed.
        text = {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, phase_).ptr - digits)};
        // The bar reaches under the text from half a turn on.
        if (phase_ < 180) colour = highlighted ? palette::kWhite : palette::kTextWarm;
    }
    qor::draw_text_bytes(canvas, *font_, kTextX, kTextY, colour, text);

    if (!show_indicator_) return;
    // A free-running phase has no position of its own, so its range is centred on the middle of
    // the track.
    const double p = phase_ > kFree - 1 ? 0.5 : phase_ / 360.0;
    // The range is cut at the track's ends, not wrapped round. Phase 90 with -0.1 ... 0.1 spans
    // 0.15 ... 0.35 and gives x 13 to 29.
    const auto x0 = std::clamp(
        static_cast<std::int32_t>(std::lround(std::max(0.0, lo_ + p) * kTrack)) + 1, 0, w);
    const auto x1 = std::clamp(
        static_cast<std::int32_t>(std::lround(std::min(1.0, hi_ + p) * kTrack)) + 1, 0, w);
    // An empty or reversed range, such as the initial 0 ... 0, draws nothing.
    if (x0 < x1)
        qor::fill_rect(canvas, {x0, indicator_row_ - kIndicatorTop, x1, indicator_row_ - kIndicatorBottom},
                       palette::kModulation);
}

void PhaseHBarWidget::take(int phase) {
    phase = std::clamp(phase, 0, kFree);
    if (phase == phase_) return;
    phase_ = phase;
    invalidate();
    // Sent after phase_ is stored, so an editor that reads phase() in response gets the new value.
    editor.control_changed(id_);
}

void PhaseHBarWidget::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    // No reset gesture here: Ctrl+press drags like a plain one.
    if (gestures::classify_press(flags, {.ctrl_resets = false, .right_clicks = true}) ==
        gestures::Press::right_click) {
        gestures::call_if_set(right_click_);
        return;
    }
    dragging_ = true;
    drag_start_x_ = x;
    // Snapping needs the whole distance from the press; adding up snapped single-pixel steps would
    // never leave a quarter.
    drag_start_phase_ = phase_;
    capture_mouse();
}

void PhaseHBarWidget::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    if (!dragging_) return;
    // From phase 0, 11 pixels make 44 degrees and snap to 0, while 12 make 48 and snap to 90.
    // Pressing Shift in mid-drag reinterprets the whole distance at one degree per pixel.
    const int moved = x - drag_start_x_;
    if (flags.shift)
        take(drag_start_phase_ + moved);
    else
        take((moved * kDegreesPerPixel + drag_start_phase_ + kQuarter / 2) / kQuarter * kQuarter);
}

// The extra 89 on the way down makes the truncating division round up: from 100 one step gives 99
// and lands on 90, where plain 10 would fall to 0. Going up, 190 lands on 180.
void PhaseHBarWidget::on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t steps) {
    // Down from between two quarters lands on the lower one.
    take((phase_ + kQuarter * steps + (steps < 0 ? kQuarter - 1 : 0)) / kQuarter * kQuarter);
}

void PhaseHBarWidget::on_mouse_up(std::int32_t, std::int32_t) {
    dragging_ = false;
    release_mouse();
}

void PhaseHBarWidget::on_mouse_leave() { drop_.leave(); }

void PhaseHBarWidget::on_drag_over(std::int32_t, std::int32_t, std::uint32_t) { drop_.drag_over(); }

void PhaseHBarWidget::on_drop(std::uint32_t payload) { drop_.drop(payload); }

} // namespace Morvane
