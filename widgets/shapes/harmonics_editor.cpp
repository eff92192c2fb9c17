/*
 * Turns mouse drags into changes of the bars' levels and signs, and paints the result. A press
 * picks the mode for the whole drag: on the level rows it sets levels, below them it sets one
 * polarity. Moves then feed apply with the bars crossed since the last event, and the release
 * returns the mode to None. Changes made through apply notify the editor, while set_amplitudes
 * just repaints.
 */
#include "widgets/shapes/harmonics_editor.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"

namespace Morvane {

namespace {

bool inverted(float a) { return std::signbit(a); }

} // namespace

HarmonicsEditor::HarmonicsEditor(std::uint32_t id, qor::Editor& editor, qor::MaskView icon, std::int32_t x,
                                 std::int32_t y, std::int32_t height)
    : Control(editor, x, y, kWidth, height), id_(id), icon_(icon) {}

void HarmonicsEditor::set_amplitudes(const std::array<float, kBars>& amplitudes) {
    if (amplitudes == amplitudes_) return;
    amplitudes_ = amplitudes;
    invalidate();
}

void HarmonicsEditor::draw(qor::Canvas canvas, qor::Rect clip) {
    qor::fill_rect(canvas, clip, kBackground);
    const std::int32_t h = height(), levels = level_rows();
    for (int i = 0; i < kBars; ++i) {
        const std::int32_t left = kBarWidth * i + 2, right = kBarWidth * i + 37;
        if (right <= clip.left) continue;
        if (left >= clip.right) break;
        const float a = amplitudes_[static_cast<std::size_t>(i)];
        // Level 0.25 over 200 rows gives top 150, so the lowest quarter is lit; levels past 1 are
        // cut to a full bar.
        const auto top = static_cast<std::int32_t>((1.0f - std::min(1.0f, std::fabs(a))) * static_cast<float>(levels));
        const bool hovered = hovered_ == i;
        qor::fill_rect(canvas, {left, top, right, levels}, kLit);
        if (hovered) qor::fill_rect(canvas, {left, 0, right, top}, kUnlit);
        const bool negative = inverted(a);
        qor::fill_rect(canvas, {left, h - 22, right, h - 2}, negative ? kLit : kUnlit);
        if (hovered && icon_.bytes)
            qor::draw_mask(canvas, icon_, left + (35 - qor::layout_width(icon_)) / 2,
                           h - 22 + (20 - qor::layout_height(icon_)) / 2,
                           negative ? kUnlit : kLit);
    }
}

void HarmonicsEditor::apply(int bar, std::int32_t y) {
    float& a = amplitudes_[static_cast<std::size_t>(bar)];
    float changed = a;
    switch (mode_) {
    case Mode::MakeNegative: if (!inverted(a)) changed = -a; break;
    case Mode::MakePositive: if (inverted(a)) changed = -a; break;
    case Mode::Amplitude: {
        const float magnitude =
            std::clamp(1.0f - static_cast<float>(y) / static_cast<float>(level_rows()), kSmallest, 1.0f);
        // Differences under 0.001 are dropped, so a pointer resting on a level does not keep
        // notifying.
        if (std::fabs(magnitude - std::fabs(a)) < 0.001f) return;
        changed = std::copysign(magnitude, a);
        break;
    }
    case Mode::None: return;
    }
    // 0.0f and -0.0f compare equal, so the flip of a zero amplitude shows in its sign bit alone.
    if (changed == a && std::signbit(changed) == std::signbit(a)) return;
    a = changed;
    invalidate();
    editor.control_changed(id_);
}

void HarmonicsEditor::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags) {
    const int bar = std::clamp(x / kBarWidth, 0, kBars - 1);
    // The pressed cell decides the polarity for the whole drag: starting on a negative one makes
    // the crossed bars positive, and those already positive stay as they are.
    if (y <= level_rows()) mode_ = Mode::Amplitude;
    else mode_ = inverted(amplitudes_[static_cast<std::size_t>(bar)]) ? Mode::MakePositive : Mode::MakeNegative;
    capture_mouse();
    last_bar_ = bar;
    last_y_ = y;
    apply(bar, y);
}

void HarmonicsEditor::on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags) {
    const int hovered = x >= 0 && x < kWidth ? x / kBarWidth : kNone;
    if (hovered != hovered_) {
        hovered_ = hovered;
        invalidate();
    }
    if (mode_ == Mode::None) return;
    // Every bar between the last one and this one, even when the pointer
    // jumped past some: levels in between lie on the line from there to here.
    const int bar = std::clamp(x / kBarWidth, 0, kBars - 1);
    const int step = bar > last_bar_ ? 1 : -1;
    const int span = std::abs(bar - last_bar_);
    // From bar 2 at y 10 to bar 5 at y 40 this applies 20, 30 and 40 to bars 3, 4 and 5. With span
    // 0 the loop is skipped, and with it the division by span.
    for (int i = 1; i <= span; ++i)
        apply(last_bar_ + i * step, last_y_ + (y - last_y_) * i / span);
    if (span == 0) apply(bar, y);
    last_bar_ = bar;
    last_y_ = y;
}

void HarmonicsEditor::on_mouse_up(std::int32_t, std::int32_t) {
    mode_ = Mode::None;
    release_mouse();
}

void HarmonicsEditor::on_mouse_leave() {
    hovered_ = kNone;
    invalidate();
}

} // namespace Morvane
