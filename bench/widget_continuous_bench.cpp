// The continuous widgets: each drawn into its own rectangle, and one knob
// drag step from the mouse move through the window to the repainted pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/toolkit_font.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/common/widget_container.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"

namespace {

// A 127-frame strip of 36-pixel knobs: an anti-aliased disc with a pointer,
// like the skin's, so the mask blend sees edges, solid and empty bytes.
qor::MaskImage knob_strip() {
    constexpr int kSide = 36, kFrames = 127;
    // The frames are stacked vertically, giving an image 36 pixels wide and 36 * 127 = 4572 rows
    // high.
    qor::MaskImage strip{kSide, kSide * kFrames, std::vector<std::uint8_t>(kSide * kSide * kFrames, 0)};
    for (int f = 0; f < kFrames; ++f) {
        // Dividing by kFrames - 1 makes the last frame land exactly on the end: frame 0 is at 40
        // degrees, frame 63 at 180 and frame 126 at 320.
        const double angle = (40.0 + 280.0 * f / (kFrames - 1)) * 3.14159265358979 / 180.0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Distances are measured from pixel centres to the middle of the 36-pixel frame,
                // which keeps the disc symmetrical.
                const double dx = x + 0.5 - 18.0, dy = y + 0.5 - 18.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                // Full disc cover is 0.6 up to radius 15, then fades to nothing at 16. At radius
                // 15.5 the cover is 0.3, stored as 76.
                double c = std::clamp(16.0 - r, 0.0, 1.0) * 0.6;
                // Rotates the offset into the pointer's own axes. Its direction is (-sin, cos)
                // with y downwards, so it points lower left in the first frame, straight up at 180
                // degrees and lower right in the last.
                const double along = -dx * std::sin(angle) + dy * std::cos(angle);
                const double across = dx * std::cos(angle) + dy * std::sin(angle);
                // The pointer replaces the disc's cover instead of adding to it: a hard-edged bar
                // 3 pixels wide, from 2 to 15 pixels out.
                if (along > 2.0 && along < 15.0 && std::fabs(across) < 1.5) c = 1.0;
                // Skips f whole frames of 36 rows, then y rows, then x bytes; frame 1 begins at
                // byte 1296.
                strip.bytes[(static_cast<std::size_t>(f) * kSide + y) * kSide + x] = static_cast<std::uint8_t>(c * 255);
            }
    }
    return strip;
}

qor::MaskImage soft_mask(std::uint64_t w, std::uint64_t h) {
    qor::MaskImage m{w, h, std::vector<std::uint8_t>(w * h)};
    // The first column of every row is half covered and the rest solid, so a blend meets both
    // partial and full bytes. A zero width or height gives an empty buffer, and the loop, with its
    // modulo by w, does not run.
    for (std::size_t i = 0; i < m.bytes.size(); ++i) m.bytes[i] = static_cast<std::uint8_t>(i % w == 0 ? 128 : 255);
    return m;
}

qor::MaskImage digit_strip() {
    qor::MaskImage m{120, 20, std::vector<std::uint8_t>(120 * 20)};
    // As 37 leaves 1 when divided by 3, this marks every third byte. The width of 120 is a
    // multiple of 3, so the marks line up as vertical stripes.
    for (std::size_t i = 0; i < m.bytes.size(); ++i) m.bytes[i] = static_cast<std::uint8_t>((i * 37) % 3 == 0 ? 255 : 0);
    return m;
}

// The style holds the address of this object's own strip, so a copied Skin would still point into
// the one it was copied from.
struct Skin {
    qor::MaskImage strip = knob_strip();
    qor::MaskImage handle = soft_mask(10, 14);
    qor::MaskImage track = soft_mask(80, 6);
    qor::MaskImage digits = digit_strip();
    Morvane::Knob::Style style{127, &strip, 0xFFBDDBDB};
};

// Built once, on the first call, and kept until the program ends, so widgets can hold its views
// and pointers. The benchmarks call it while setting up, which keeps the cost of building the
// masks out of the timings.
const Skin& skin() {
    static const Skin s;
    return s;
}

// Draws the widget into a buffer of its own size, the whole of it each time.
template <class Widget>
void draw_each_time(benchmark::State& state, Widget& widget) {
    // Filled once, not per iteration, so from the second draw on the widget paints over its own
    // previous result and clearing is not timed.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(widget.width()) * widget.height(), 0xFF161A1F);
    const qor::Canvas canvas{pixels.data(), widget.width(), widget.height(), widget.width()};
    const qor::Rect clip{0, 0, widget.width(), widget.height()};
    for (auto _ : state) {
        widget.draw(canvas, clip);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DrawKnob(benchmark::State& state) {
    qor::Editor editor(100, 100);
    Morvane::Knob knob(1, editor, 0, 0, 127, skin().strip, 0xFFBDDBDB, 0.5);
    knob.set_value(0.6);
    draw_each_time(state, knob);
}
BENCHMARK(BM_DrawKnob)->Unit(benchmark::kMicrosecond);

// The ring re-rendered from its stored cells.
void BM_DrawModKnobRing(benchmark::State& state) {
    qor::Editor editor(100, 100);
    Morvane::ModKnob knob(1, editor, skin().style, 6, 6, 0.5);
    knob.set_value(0.5);
    // Set once before the loop, so every paint sees the same value and range; the rebuilt variant
    // below moves this call inside.
    knob.set_modulation_range(-0.3f, 0.4f);
    draw_each_time(state, knob);
}
BENCHMARK(BM_DrawModKnobRing)->Unit(benchmark::kMicrosecond);

// The ring rebuilt on every paint, as after each change of range or value.
void BM_DrawModKnobRingRebuilt(benchmark::State& state) {
    qor::Editor editor(100, 100);
    Morvane::ModKnob knob(1, editor, skin().style, 6, 6, 0.5);
    knob.set_value(0.5);
    std::vector<std::uint32_t> pixels(48 * 48, 0xFF161A1F);
    const qor::Canvas canvas{pixels.data(), 48, 48, 48};
    float hi = 0.4f;
    for (auto _ : state) {
        // Gives a range that differs from the previous one on every pass: it climbs by 0.001 from
        // 0.4 to just past 0.45, then drops back. A constant here would leave the ring nothing to
        // rebuild for.
        hi = hi > 0.45f ? 0.4f : hi + 0.001f;
        knob.set_modulation_range(-0.3f, hi);
        knob.draw(canvas, {0, 0, 48, 48});
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DrawModKnobRingRebuilt)->Unit(benchmark::kMicrosecond);

void BM_DrawHSlider(benchmark::State& state) {
    qor::Editor editor(200, 100);
    Morvane::HSliderControl slider(1, editor, 0, 0, 100, 16, skin().handle.view(), 45);
    slider.set_value(0.3);
    draw_each_time(state, slider);
}
BENCHMARK(BM_DrawHSlider)->Unit(benchmark::kMicrosecond);

void BM_DrawPanSlider(benchmark::State& state) {
    qor::Editor editor(200, 100);
    Morvane::PanSliderControl pan(1, editor, 0, 0, skin().track.view());
    pan.set_value(0.8);
    pan.set_modulation_range(-0.2f, 0.1f);
    draw_each_time(state, pan);
}
BENCHMARK(BM_DrawPanSlider)->Unit(benchmark::kMicrosecond);

// Shared by the spin buttons, so a type used here must offer this same constructor argument order
// as well as the value and range setters.
template <class Spin>
void draw_spin(benchmark::State& state, int minimum, int maximum, int value) {
    qor::Editor editor(200, 100);
    Spin spin(1, editor, 0, 0, 40, qor::toolkit_font(), minimum, maximum, 0);
    spin.set_value(value);
    spin.set_modulation_range(0.0f, 0.5f);
    draw_each_time(state, spin);
}
void BM_DrawSpinButton(benchmark::State& state) { draw_spin<Morvane::SpinButton>(state, -24, 24, 12); }
void BM_DrawMidiNoteSpinButton(benchmark::State& state) { draw_spin<Morvane::MidiNoteSpinButton>(state, 0, 127, 61); }
void BM_DrawUnisonSpinButton(benchmark::State& state) { draw_spin<Morvane::UnisonSpinButton>(state, 0, 4, 3); }
BENCHMARK(BM_DrawSpinButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMidiNoteSpinButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUnisonSpinButton)->Unit(benchmark::kMicrosecond);

void BM_DrawHBar(benchmark::State& state) {
    qor::Editor editor(200, 100);
    Morvane::HBarWidget bar(editor, 0, 0, 100, qor::toolkit_font());
    bar.set_scale_and_unit(100.0f, "%");
    bar.set_display_value(-42.5f);
    draw_each_time(state, bar);
}
BENCHMARK(BM_DrawHBar)->Unit(benchmark::kMicrosecond);

void BM_DrawPhaseHBar(benchmark::State& state) {
    qor::Editor editor(200, 100);
    Morvane::PhaseHBarWidget phase(1, editor, 0, 0, 82, 24, 24, qor::toolkit_font());
    phase.set_phase(270);
    phase.set_show_indicator(true);
    phase.set_modulation_range(-0.1f, 0.2f);
    draw_each_time(state, phase);
}
BENCHMARK(BM_DrawPhaseHBar)->Unit(benchmark::kMicrosecond);

void BM_DrawRatio(benchmark::State& state) {
    qor::Editor editor(200, 100);
    Morvane::RatioWidget ratio(1, editor, skin().digits, 0, 0);
    ratio.set_value(12.345);
    ratio.set_modulation_range(-0.2f, 0.3f);
    draw_each_time(state, ratio);
}
BENCHMARK(BM_DrawRatio)->Unit(benchmark::kMicrosecond);

// One step of a knob drag in an editor-sized window over a background
// image: the move changes the value (a new frame and ring), the knob asks
// for a repaint, and the dirty area is taken and painted.
void BM_ModKnobDragStep(benchmark::State& state) {
    constexpr int kWidth = 1046, kHeight = 674;
    qor::Editor editor(kWidth, kHeight);
    const qor::ColorImage background{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, 0xFF2E3236)};
    Morvane::WidgetContainer root(editor, 0, 0, kWidth, kHeight);
    root.background = Morvane::ImageCopyPainter{&background};
    Morvane::ModKnob knob(1, editor, skin().style, 206, 306, 0.5);
    knob.set_value(0.5);
    knob.set_modulation_range(-0.2f, 0.2f);
    root.add(knob);
    editor.root = &root;
    // One full paint before timing puts the background and the knob in the buffer, since the loop
    // repaints only dirty areas.
    editor.paint({0, 0, kWidth, kHeight});
    // Presses 18 pixels in from the knob's corner at (206, 306), which starts the drag that the
    // moves continue.
    editor.mouse_down(224, 324, {true, false, false, false});
    int y = 324, step = -1;
    for (auto _ : state) {
        // Checked before the move, so y overshoots by one step and then returns: it reaches 223,
        // turns, and is 224 next time. That is back within the limit, so the direction does not
        // flip twice.
        if (y < 324 - 100 || y > 324 + 100) step = -step;   // stays inside 0 ... 1
        y += step;
        editor.mouse_move(224, y, {});
        // Must follow the move, which is what marks the area to repaint; taking it earlier would
        // paint the previous step's damage.
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
    }
    // Releases where the drag ended, outside the timed loop.
    editor.mouse_up(224, y);
    // Where the drag left the knob: 0 or 1 would mean steps were spent at an end, changing nothing.
    state.counters["value"] = knob.value();
}
BENCHMARK(BM_ModKnobDragStep)->Unit(benchmark::kMicrosecond);

// The same for a plain knob, 3 pixels a step so every step shows a new frame.
void BM_KnobDragStep(benchmark::State& state) {
    constexpr int kWidth = 1046, kHeight = 674;
    qor::Editor editor(kWidth, kHeight);
    const qor::ColorImage background{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, 0xFF2E3236)};
    Morvane::WidgetContainer root(editor, 0, 0, kWidth, kHeight);
    root.background = Morvane::ImageCopyPainter{&background};
    Morvane::Knob knob(1, editor, 200, 300, 127, skin().strip, 0xFFBDDBDB, 0.5);
    knob.set_value(0.5);
    root.add(knob);
    editor.root = &root;
    editor.paint({0, 0, kWidth, kHeight});
    // The centre of the 36-pixel knob placed at (200, 300).
    editor.mouse_down(218, 318, {true, false, false, false});
    int y = 318, step = -3;
    for (auto _ : state) {
        // The limits are 40 steps of 3 from the start. Going up the screen, y passes 198, reaches
        // 195, and turns back to 198.
        if (y < 318 - 120 || y > 318 + 120) step = -step;
        y += step;
        editor.mouse_move(218, y, {});
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
    }
    editor.mouse_up(218, y);
    // Shows where the drag stopped, as in the ring benchmark; a value at either end would suggest
    // moves that changed nothing.
    state.counters["value"] = knob.value();
}
BENCHMARK(BM_KnobDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
