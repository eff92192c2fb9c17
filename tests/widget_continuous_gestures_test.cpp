// The gestures every continuous widget shares (a right press, a modulation
// drop), and the pixels the widgets draw at chosen points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/gui/toolkit_font.h"
#include "widget_continuous_fixtures.h"
#include "widget_test_support.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/common/palette.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/spin_button.h"

namespace {

using widget_test::Bench;
using widget_test::kRight;
using widget_test::Recorder;
namespace palette = Morvane::palette;

// Drives widgets with simulated mouse input and reads back callbacks, values, highlights and
// pixels. For the gesture tests, a table of factories builds each widget kind and wraps it in a
// Subject, which hides the concrete type behind a few functions so that one test body serves them
// all. A Recorder counts the callbacks and has to outlive the widget that calls it. The pixel
// tests set widgets to values whose edges fall on known columns, draw them, and compare single
// pixels or the span of a text with positions worked out by hand or from the font.
constexpr std::uint32_t kBlack = 0xFF000000;

// The strip is static because the ModKnob factory stores its address in a style, and the widget
// made there outlives the factory call. The same holds for the two masks below, which are handed
// out by reference.
const qor::MaskImage& knob_strip() {
    static const qor::MaskImage strip = widget_test::blank_strip(36, 36, 127);
    return strip;
}
const qor::MaskImage& handle() {
    static const qor::MaskImage mask = widget_test::solid_mask(10, 8);
    return mask;
}
const qor::MaskImage& digits() {
    static const qor::MaskImage strip = widget_test::digit_strip(10, 20);
    return strip;
}

// One widget at (40, 40) on a bench, seen through what the shared gestures touch.
struct Subject {
    // Owns the widget. The functions below hold a plain pointer to it, so they may be called only
    // while this Subject, or the one it was moved into, is alive.
    std::unique_ptr<qor::Control> control;
    std::function<double()> value;
    std::function<bool()> highlighted;
    qor::Point inside;   // a window point over the widget
};

// The factory takes the bench and recorder of the running test, so every test starts with a fresh
// widget.
struct Kind {
    const char* name;
    std::function<Subject(Bench&, Recorder&)> make;
    // A negative number keeps the kind out of the shared drop test. Zero stands for a kind whose
    // factory sets no leave callback.
    int leaves_per_hover_and_drop;   // leave callbacks after leaving once and dropping once
};

template <class W>
Subject subject(std::unique_ptr<W> w, qor::Point inside, std::function<double(const W&)> value,
                std::function<bool(const W&)> highlighted) {
    // The pointer is taken first because the braces below are evaluated from left to right, and w
    // is empty once it has moved into the result.
    W* raw = w.get();
    // A kind without a highlight passes nullptr, which becomes an empty function; the wrapper then
    // answers false instead of calling it.
    return {std::move(w), [raw, value] { return value(*raw); },
            [raw, highlighted] { return highlighted ? highlighted(*raw) : false; }, inside};
}

const Kind kKinds[] = {
    {"Knob",
     [](Bench& b, Recorder& r) {
         // The point (58, 58) is the centre of a 36-pixel frame placed at 40. No drop callback is
         // set, hence the -1.
         auto w = std::make_unique<Morvane::Knob>(1, b.editor, 40, 40, 127, knob_strip(), 0xFFFFFFFF, 0.5);
         w->set_right_click_callback(r.right_click());
         return subject<Morvane::Knob>(std::move(w), {58, 58}, [](const auto& k) { return k.value(); }, nullptr);
     },
     -1},
    {"ModKnob",
     [](Bench& b, Recorder& r) {
         const Morvane::Knob::Style style{127, &knob_strip(), 0xFFFFFFFF};
         // This one is placed at 46, so its centre moves to 46 + 18 = 64.
         auto w = std::make_unique<Morvane::ModKnob>(1, b.editor, style, 46, 46, 0.5);
         w->set_right_click_callback(r.right_click());
         w->set_drop_callback(r.drop());
         w->set_leave_callback(r.leave());
         return subject<Morvane::ModKnob>(std::move(w), {64, 64}, [](const auto& k) { return k.value(); },
                                          [](const auto& k) { return k.highlighted(); });
     },
     2},
    {"HSliderControl",
     [](Bench& b, Recorder& r) {
         // The point (120, 46) lies 80 pixels into the width of 100 and halfway down the height of
         // 12.
         auto w = std::make_unique<Morvane::HSliderControl>(1, b.editor, 40, 40, 100, 12, handle().view(), 45);
         w->set_right_click_callback(r.right_click());
         w->set_drop_callback(r.drop());
         w->set_leave_callback(r.leave());
         return subject<Morvane::HSliderControl>(std::move(w), {120, 46}, [](const auto& s) { return s.value(); },
                                                 [](const auto& s) { return s.highlighted(); });
     },
     2},
    {"PanSliderControl",
     [](Bench& b, Recorder& r) {
         // The control gets a view of the mask and outlives this call, so the mask is static.
         static const qor::MaskImage track = widget_test::solid_mask(80, 6);
         auto w = std::make_unique<Morvane::PanSliderControl>(1, b.editor, 40, 40, track.view());
         w->set_right_click_callback(r.right_click());
         w->set_drop_callback(r.drop());
         w->set_leave_callback(r.leave());
         return subject<Morvane::PanSliderControl>(std::move(w), {50, 43}, [](const auto& s) { return s.value(); },
                                                   [](const auto& s) { return s.highlighted(); });
     },
     2},
    {"SpinButton",
     [](Bench& b, Recorder& r) {
         // Without a leave callback the recorder must count none, although the highlight still
         // goes on and off.
         auto w = std::make_unique<Morvane::SpinButton>(1, b.editor, 40, 40, 40, qor::toolkit_font(), -24, 24, 0);
         w->set_right_click_callback(r.right_click());
         w->set_drop_callback(r.drop());
         return subject<Morvane::SpinButton>(std::move(w), {60, 50}, [](const auto& s) { return s.value(); },
                                             [](const auto& s) { return s.highlighted(); });
     },
     0},
    {"PhaseHBarWidget",
     [](Bench& b, Recorder& r) {
         // The value watched here is the phase, the quantity a drag would be expected to change.
         auto w = std::make_unique<Morvane::PhaseHBarWidget>(1, b.editor, 40, 40, 82, 24, 24, qor::toolkit_font());
         w->set_right_click_callback(r.right_click());
         w->set_drop_callback(r.drop());
         return subject<Morvane::PhaseHBarWidget>(std::move(w), {60, 50}, [](const auto& p) { return p.phase(); },
                                                  [](const auto& p) { return p.highlighted(); });
     },
     0},
    {"RatioWidget",
     [](Bench& b, Recorder& r) {
         // It sets no drop callback and reports no highlight, so only the right press test uses
         // it.
         auto w = std::make_unique<Morvane::RatioWidget>(1, b.editor, digits(), 40, 40);
         w->set_right_click_callback(r.right_click());
         return subject<Morvane::RatioWidget>(std::move(w), {45, 50}, [](const auto& q) { return q.value(); },
                                              nullptr);
     },
     -1},
};

TEST(ContinuousGestures, ARightPressCallsTheRightClickCallbackAndNeverStartsADrag) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Bench bench;
        // Declared before the Subject and so destroyed after it, because the widget's callbacks
        // point into this recorder.
        Recorder calls;
        Subject s = kind.make(bench, calls);
        bench.add(*s.control);
        const double before = s.value();
        const qor::Point p = s.inside;
        bench.editor.mouse_down(p.x, p.y, kRight);
        // No control may hold the mouse after the press; a drag would need that to follow the
        // moves.
        EXPECT_EQ(bench.editor.capture(), nullptr);
        // The move goes both sideways and up, so a drag started by mistake would show on
        // horizontal and vertical widgets alike.
        bench.editor.mouse_move(p.x + 30, p.y - 60, {});
        bench.editor.mouse_up(p.x + 30, p.y - 60);
        EXPECT_EQ(calls.right_clicks, 1);
        EXPECT_EQ(s.value(), before);
        // The editor must not list the control as changed either, even if its value came back to
        // where it began.
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

TEST(ContinuousGestures, ADropTargetLightsWhileADragHoversAndHandsTheDropOn) {
    for (const Kind& kind : kKinds) {
        if (kind.leaves_per_hover_and_drop < 0) continue;   // takes no drops, or by parts (its own test)
        SCOPED_TRACE(kind.name);
        Bench bench;
        Recorder calls;
        Subject s = kind.make(bench, calls);
        bench.add(*s.control);
        const qor::Point p = s.inside;
        // Each change of the highlight repaints the whole widget.
        auto repaints_all = [&] {
            const qor::Rect dirty = bench.editor.take_dirty();
            // The union with the bounds equals the dirty area only when that area already contains
            // the bounds. Taking the area also resets it, so each check sees just the repaints
            // since the last take.
            return qor::united(dirty, s.control->bounds) == dirty;
        };
        // Drops the repaint caused by adding the widget, which would otherwise satisfy the first
        // check.
        bench.editor.take_dirty();
        bench.editor.start_drag(5, {});
        bench.editor.mouse_move(p.x, p.y, {});
        EXPECT_TRUE(s.highlighted());
        EXPECT_TRUE(repaints_all());
        // This point lies outside the widget and gives the first leave; the drag itself goes on.
        bench.editor.mouse_move(300, 250, {});
        EXPECT_FALSE(s.highlighted());
        EXPECT_TRUE(repaints_all());
        EXPECT_TRUE(calls.drops.empty());
        bench.editor.mouse_move(p.x, p.y, {});
        EXPECT_TRUE(s.highlighted());
        // Discards the repaint of coming back, so the check after the release covers the highlight
        // going out.
        bench.editor.take_dirty();
        bench.editor.mouse_up(p.x, p.y);
        EXPECT_FALSE(s.highlighted());
        EXPECT_TRUE(repaints_all());
        // The payload given to start_drag arrives once, and only on the release over the widget.
        EXPECT_EQ(calls.drops, std::vector<unsigned>{5});
        // Where a leave callback is set, the drop counts as a leave too: one for moving away and
        // one for dropping make 2.
        EXPECT_EQ(calls.leaves, kind.leaves_per_hover_and_drop);
    }
}

// The highlight promises that a drop will be accepted, so it must stay off during the hover as
// well as after the release.
TEST(ContinuousGestures, ASpinButtonWithoutADropCallbackIgnoresDrags) {
    Bench bench;
    Morvane::SpinButton spin(1, bench.editor, 40, 40, 40, qor::toolkit_font(), 0, 7, 0);
    bench.add(spin);
    bench.editor.start_drag(5, {});
    bench.editor.mouse_move(60, 50, {});
    EXPECT_FALSE(spin.highlighted());
    bench.editor.mouse_up(60, 50);
    EXPECT_FALSE(spin.highlighted());
}

// One expected pixel in window coordinates. The text names the rule being checked and is printed
// when it fails.
struct Probe {
    const char* what;
    int x, y;
    std::uint32_t colour;
};

// Most probes come in pairs, the last pixel inside an edge and the first one outside it, so a
// shift by one column fails.
TEST(ContinuousPixels, BarsSlidersSpinsAndDigitsLandWhereTheirRulesPutThem) {
    Bench bench;
    // Amount bars 100 wide (a 96-pixel track) whose ends fall on halves:
    // 49.5 and 46.5 round away from zero.
    Morvane::HBarWidget positive(bench.editor, 10, 10, 100, qor::toolkit_font());
    Morvane::HBarWidget negative(bench.editor, 10, 40, 100, qor::toolkit_font());
    // The track offset is 49.5 and rounds to 50, filling columns 2 to 51.
    positive.set_display_value(49.5f / 96);
    // The bar grows leftwards from the right end: 96 - 49.5 = 46.5 rounds to 47, so it covers
    // columns 49 to 97.
    negative.set_display_value(-49.5f / 96);
    // A pan slider at 60 of 80 with a modulation range of +-2.5 pixels.
    const qor::MaskImage track = widget_test::solid_mask(80, 6);
    Morvane::PanSliderControl pan(1, bench.editor, 10, 80, track.view());
    pan.set_value(0.75);
    // The ends round away from zero to -3 and 3 around column 60, which fills columns 57 to 62.
    pan.set_modulation_range(-2.5f / 80, 2.5f / 80);
    // A knob at value 0.5 shows frame 63, which lights column 63 % 36 = 27.
    const qor::MaskImage strip = widget_test::knob_strip(36, 36, 127);
    Morvane::Knob knob(2, bench.editor, 130, 130, 127, strip, 0xFFFFFFFF, 0.0);
    // With 127 frames the last index is 126, and 0.5 * 126 = 63.
    knob.set_value(0.5);
    // A modulated spin button and a hovered one.
    Morvane::SpinButton marked(3, bench.editor, 150, 10, 40, qor::toolkit_font(), 0, 7, 0);
    Morvane::SpinButton hovered(4, bench.editor, 200, 10, 40, qor::toolkit_font(), 0, 7, 0);
    marked.set_modulation_range(0.0f, 0.5f);
    // A phase bar at 90 degrees with its indicator for +-0.1 around a quarter.
    Morvane::PhaseHBarWidget phase(5, bench.editor, 10, 200, 82, 24, 24, qor::toolkit_font());
    // A quarter turn fills 20 of the 80 columns inside the edges, columns 1 to 20.
    phase.set_phase(90);
    phase.set_show_indicator(true);
    // The ends are 0.15 * 80 = 12 and 0.35 * 80 = 28. Both shift by 1 for the edge and the right
    // end is exclusive, so columns 13 to 28 light up.
    phase.set_modulation_range(-0.1f, 0.1f);
    // A ratio of 2.5 with a modulation bar whose ends fall on halves (18.5, 55.5).
    Morvane::RatioWidget ratio(6, bench.editor, digits(), 250, 100);
    ratio.set_value(2.5);
    // The ends 18.5 and 55.5 round to 19 and 56. Shifted by 1, with the right end exclusive, they
    // give columns 20 to 56.
    ratio.set_modulation_range(-0.25f, 0.25f);
    // The list type is spelled out because the pointers have different types and need their common
    // base.
    for (qor::Control* c : std::initializer_list<qor::Control*>{&positive, &negative, &pan, &knob, &marked, &hovered,
                                                                &phase, &ratio})
        bench.add(*c);
    // The point lies inside the button at 200 and past the one at 150, so just one of the two spin
    // buttons is hovered.
    bench.editor.mouse_move(220, 20, {});

    // Digits are told apart by row, since digit d lights row d of its cell: the 5 of the tenths
    // shows at y = 105 and leaves y = 100 black.
    const Probe probes[] = {
        {"positive bar: last column 2 + 50 - 1", 10 + 51, 27, palette::kBar},
        {"positive bar: then the well", 10 + 52, 27, palette::kInk},
        {"negative bar: the well before 47 + 2", 10 + 48, 57, palette::kInk},
        {"negative bar: first column", 10 + 49, 57, palette::kBar},
        {"negative bar: last column w - 3", 10 + 97, 57, palette::kBar},
        {"negative bar: the well at w - 2", 10 + 98, 57, palette::kInk},
        {"bar frame", 10 + 30, 10, qor::kFrameColour},
        {"pan track left of the centre: grey", 10 + 39, 82, 0xFFFFFFFF},
        {"pan bar from the centre", 10 + 40, 82, palette::kAccent},
        {"pan bar up to the position", 10 + 59, 82, palette::kAccent},
        {"pan track from the position: grey", 10 + 60, 82, 0xFFFFFFFF},
        {"pan modulation: before lround(-2.5) = -3", 10 + 56, 89, kBlack},
        {"pan modulation: first column", 10 + 57, 89, palette::kModulation},
        {"pan modulation: last column", 10 + 62, 91, palette::kModulation},
        {"pan modulation: after lround(2.5) = 3", 10 + 63, 89, kBlack},
        {"pan modulation: the row under the gap", 10 + 60, 87, kBlack},
        {"knob frame 63", 130 + 27, 140, 0xFFFFFFFF},
        {"knob: other columns dark", 130 + 26, 140, kBlack},
        {"spin marker: first column w - 5", 150 + 35, 11, palette::kModulation},
        {"spin marker: last cell", 150 + 38, 28, palette::kModulation},
        {"spin marker: not before", 150 + 34, 11, kBlack},
        {"spin marker: not on the edge", 150 + 39, 11, kBlack},
        {"hovered spin box", 200 + 1, 11, palette::kSpinHover},
        {"hovered spin: the edge stays", 200, 11, kBlack},
        {"phase bar: lround(20) columns from 1", 10 + 20, 215, palette::kBar},
        {"phase bar: then nothing", 10 + 21, 215, kBlack},
        {"phase indicator: from lround(12) + 1", 10 + 13, 218, palette::kModulation},
        {"phase indicator: not before", 10 + 12, 218, kBlack},
        {"phase indicator: to lround(28) + 1, exclusive", 10 + 28, 221, palette::kModulation},
        {"phase indicator: not after", 10 + 29, 221, kBlack},
        {"ratio thousandths digit 0", 250 + 55, 100, palette::kText},
        {"ratio hundredths digit 0", 250 + 43, 100, palette::kText},
        {"ratio tenths digit 5", 250 + 31, 105, palette::kText},
        {"ratio tenths is no 0", 250 + 31, 100, kBlack},
        {"ratio ones digit 2", 250 + 13, 102, palette::kText},
        {"ratio leading 0 left empty", 250 + 1, 100, kBlack},
        {"ratio modulation: before 19 + 1", 250 + 19, 125, kBlack},
        {"ratio modulation: first column", 250 + 20, 125, palette::kModulation},
        {"ratio modulation: last column", 250 + 56, 127, palette::kModulation},
        {"ratio modulation: after", 250 + 57, 125, kBlack},
    };
    // The returned pixel is not needed; the call stands between the last change to the widgets and
    // the direct reads of the buffer.
    bench.pixel(0, 0);
    for (const Probe& p : probes) {
        // The buffer is stored row by row, so a pixel sits at y * width + x.
        const std::uint32_t got = bench.editor.pixels()[static_cast<std::size_t>(p.y) * bench.editor.width + p.x];
        EXPECT_EQ(got, p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
    }
}

// The columns a text drawn from pen position x inks, read from the glyphs.
std::pair<int, int> ink_columns(const qor::BitmapFont& font, std::string_view text, int x) {
    int first = INT32_MAX, last = INT32_MIN;
    for (const char c : text) {
        const qor::Glyph* g = font.find(static_cast<unsigned char>(c));
        for (std::uint32_t col = 0; col < g->width; ++col)
            for (std::uint32_t row = 0; row < g->height; ++row)
                if (g->pixels[row * g->stride + col] != 0) {
                    // The glyph's offset shifts its ink but not the pen, so it enters the column
                    // and not the advance below.
                    first = std::min(first, x + g->x_offset + static_cast<int>(col));
                    last = std::max(last, x + g->x_offset + static_cast<int>(col));
                }
        x += g->x_advance;
    }
    return {first, last};
}

TEST(ContinuousPixels, AnAmountBarPutsItsTextBesideTheBarOrOverItInBlack) {
    struct Case {
        float value;
        const char* text;
        bool right_aligned;
        std::uint32_t colour;
    };
    // The values put the text on either side of the bar's end. At 0.8 the bar fills columns 2 to
    // 78 and the text starts on it at the left; at 0.3 it ends at column 30 and the text moves to
    // the right, over the well.
    const Case cases[] = {
        {0.8f, "0.8 dB", false, palette::kInk},
        {0.3f, "0.3 dB", true, palette::kTextWarm},
        {-0.3f, "-0.3 dB", false, palette::kTextWarm},
        {-0.8f, "-0.8 dB", true, palette::kInk},
    };
    const qor::BitmapFont& font = qor::toolkit_font();
    constexpr int w = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bench bench;
        Morvane::HBarWidget bar(bench.editor, 0, 0, w, font);
        bench.add(bar);
        bar.set_scale_and_unit(1.0f, "dB");
        bar.set_display_value(c.value);
        bench.pixel(0, 0);
        // What each column shows without text: the bar or the well.
        const bool positive = c.value >= 0;
        // For a negative value this is where the bar starts: -0.3 gives 96 * 0.7 = 67.2, rounded
        // to 67, so the bar runs from column 69 to 97.
        const int g = static_cast<int>(std::lround(positive ? c.value * (w - 4) : (w - 4) * (c.value + 1)));
        auto under_text = [&](int col) {
            const bool on_bar = positive ? (col >= 2 && col <= g + 1) : (col >= g + 2 && col <= w - 3);
            return on_bar ? palette::kBar : palette::kInk;
        };
        int first = INT32_MAX, last = INT32_MIN;
        bool has_colour = false;
        // The ranges leave out the two outermost columns on each side, whose frame would otherwise
        // be taken for text.
        for (int col = 2; col <= w - 3; ++col)
            for (int row = 2; row <= 17; ++row) {
                const std::uint32_t p = bench.editor.pixels()[row * bench.editor.width + col];
                // A pixel that differs from the bar or well expected in its column counts as text,
                // so a bar edge one column off would also widen the span found here.
                if (p == under_text(col)) continue;
                first = std::min(first, col);
                last = std::max(last, col);
                // One pixel in the exact text colour is enough; the other text pixels may have
                // other shades.
                has_colour |= p == c.colour;
            }
        const qor::TextExtent extent = qor::measure_text(font, c.text);
        // The measured width, right minus left, is taken back from column w - 8 = 92. A text
        // measured from 0 to 40 would start at 52.
        const int x = c.right_aligned ? extent.left + w - extent.right - 8 : 8;
        const auto [ink_first, ink_last] = ink_columns(font, c.text, x);
        // The first and last columns found on screen must equal those worked out from the glyphs,
        // which pins both the alignment and the start of the text.
        EXPECT_EQ(first, ink_first);
        EXPECT_EQ(last, ink_last);
        EXPECT_TRUE(has_colour);
    }
}

} // namespace
