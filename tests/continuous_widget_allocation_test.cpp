// The continuous widgets draw and follow drags without touching the heap:
// a tree of every kind, driven through the window, paints after every step.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_counter.h"
#include "framework/gui/editor.h"
#include "framework/gui/toolkit_font.h"
#include "widget_continuous_fixtures.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"

namespace {

using allocation_counter::allocations;
using allocation_counter::counting;

constexpr qor::MouseFlags kLeft{true, false, false, false};

// Holds ten widgets under one root panel and plays input to them through the editor's own mouse
// calls, painting as it goes. Members are built in the order written and destroyed in reverse, so
// the editor, masks and font must stay above the widgets that are handed references or views of
// them.
struct ContinuousTree {
    qor::Editor editor{400, 300};
    widget_test::BlackPanel root{editor, 400, 300};
    qor::MaskImage strip = widget_test::knob_strip(36, 36, 127);
    qor::MaskImage handle = widget_test::solid_mask(10, 8);
    qor::MaskImage track = widget_test::solid_mask(80, 6);
    qor::MaskImage digits = widget_test::digit_strip(10, 20);
    Morvane::Knob::Style style{127, &strip, 0xFFBDDBDB};
    const qor::BitmapFont& font = qor::toolkit_font();

    Morvane::Knob knob{1, editor, 10, 10, 127, strip, 0xFFBDDBDB, 0.5};
    Morvane::ModKnob mod_knob{2, editor, style, 66, 16, 0.5};
    Morvane::HSliderControl slider{3, editor, 10, 70, 100, 12, handle.view(), 45};
    Morvane::PanSliderControl pan{4, editor, 10, 90, track.view()};
    Morvane::SpinButton spin{5, editor, 130, 10, 40, font, -24, 24, 0};
    Morvane::MidiNoteSpinButton note{6, editor, 180, 10, 40, font, 0, 127, 60};
    Morvane::UnisonSpinButton unison{7, editor, 230, 10, 40, font, 0, 4, 0};
    Morvane::HBarWidget bar{editor, 130, 40, 100, font};
    Morvane::PhaseHBarWidget phase{8, editor, 130, 70, 82, 24, 24, font};
    Morvane::RatioWidget ratio{9, editor, digits, 250, 100};
    std::vector<float> shown;

    ContinuousTree() {
        // The reserve is a hard cap: the tooltip callback stores a value only while there is room,
        // so its push_back cannot reallocate and be counted against the widgets. Values beyond
        // 4096 are dropped.
        shown.reserve(4096);
        editor.root = &root;
        for (qor::Control* c : std::initializer_list<qor::Control*>{&knob, &mod_knob, &slider, &pan, &spin, &note,
                                                                    &unison, &bar, &phase, &ratio})
            root.add(*c);
        auto tooltip = [this](float value, int, int) {
            if (shown.size() < shown.capacity()) shown.push_back(value);
        };
        knob.set_tooltip_callback(tooltip);
        mod_knob.set_tooltip_callback(tooltip);
        slider.set_tooltip_callback(tooltip);
        pan.set_tooltip_callback(tooltip);
        ratio.set_tooltip_callback(tooltip);
        mod_knob.set_drop_callback([](unsigned) {});
        spin.set_drop_callback([](unsigned) {});
        bar.set_scale_and_unit(100.0f, "%");
        phase.set_show_indicator(true);
    }

    void paint() { editor.paint(editor.take_dirty()); }

    // Press at (x, y), move in steps of (dx, dy), release; paint after each step.
    void drag(int x, int y, int dx, int dy, bool shift = false) {
        editor.mouse_down(x, y, kLeft);
        paint();
        for (int i = 1; i <= 12; ++i) {
            // Positions are measured from the press point, not the last move. From (28, 28) with
            // dy = -5 the twelfth move is at y = -32, so drags also run past the window's edge.
            editor.mouse_move(x + i * dx, y + i * dy, {false, false, shift, false});
            paint();
        }
        editor.mouse_up(x + 12 * dx, y + 12 * dy);
        paint();
    }

    void gestures(int round) {
        // Even rounds go one way and odd rounds the other, so a value driven towards one end of
        // its range has room to move in the next round.
        const int sign = round % 2 ? 1 : -1;
        mod_knob.set_modulation_range(-0.2f, 0.3f);
        pan.set_modulation_range(-0.1f, 0.1f);
        phase.set_modulation_range(-0.1f, 0.2f);
        ratio.set_modulation_range(-0.2f, 0.2f);
        drag(28, 28, 0, 5 * sign);
        drag(84, 34, 0, 5 * sign, true);
        drag(60, 76, 3 * sign, 0);
        drag(50, 93, 4 * sign, 0);
        drag(150, 20, 0, 9 * sign);
        drag(200, 20, 0, 9 * sign);
        drag(180, 50, 5 * sign, 0);
        drag(150, 80, 4 * sign, 0);
        drag(255, 110, 0, 16 * sign);
        editor.wheel(84, 34, 120 * sign, 0);
        editor.wheel(160, 80, 120 * sign, 0);
        editor.wheel(290, 110, 120 * sign, 0);
        paint();
        // A modulation source dragged over the ring and the spin button, dropped on the ring.
        editor.start_drag(3, {});
        // Stops at x = 300, 289 and so on down to 69, painting at each one, so whatever the
        // passing drag changes is drawn before the drop.
        for (int x = 300; x > 60; x -= 11) {
            editor.mouse_move(x, 30, {});
            paint();
        }
        editor.mouse_up(84, 34);
        paint();
        editor.double_click(28, 28, kLeft);
        editor.mouse_up(28, 28);
        // The double click has had no paint of its own; this one covers it and puts a full-window
        // redraw into every round.
        editor.paint({0, 0, 400, 300});
    }
};

TEST(ContinuousWidgetAllocation, DrawingAndDraggingNeverAllocate) {
    ContinuousTree tree;
    // Warm-up: the ring's cells and the row buffers reach their size, the font loads.
    tree.editor.paint({0, 0, 400, 300});
    tree.gestures(0);
    // The second warm-up round runs the opposite direction, so buffers that grow only that way are
    // also ready before counting starts.
    tree.gestures(1);

    allocations = 0;
    counting = true;
    for (int round = 0; round < 10; ++round) tree.gestures(round);
    // Counting ends before the expectations, which keeps the test framework's own allocations out
    // of the result.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // Without this the test could pass on gestures that miss their widgets: a tooltip value shows
    // that some input arrived.
    EXPECT_FALSE(tree.shown.empty());
}

} // namespace
