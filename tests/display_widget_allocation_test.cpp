// The display widgets follow changes without touching the heap once their
// buffers have grown: new filters and responses, new wave tables, hovering,
// toggling and modulation drags, each followed by a paint.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "allocation_counter.h"
#include "framework/gui/editor.h"
#include "widget_continuous_fixtures.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/wave_display.h"
#include "widgets/handles/mod_source_widget.h"

namespace {

using allocation_counter::allocations;
using allocation_counter::counting;

constexpr qor::MouseFlags kLeft{true, false, false, false};

// Holds a filter graph, a wave display and a modulation source in one window. changes() leaves the
// graph's channel 0 shown again and every press released, so it can be repeated as warm-up and as
// counted rounds. The editor and masks are declared first because the widgets refer to them.
struct DisplayTree {
    qor::Editor editor{400, 300};
    widget_test::BlackPanel root{editor, 400, 300};
    qor::MaskImage icon = widget_test::solid_mask(23, 21);
    qor::MaskImage strip = widget_test::solid_mask(176, 16);
    Morvane::FilterGraph graph{editor, 10, 10, 230, 114, -60, 20};
    Morvane::WaveDisplay wave{1, editor, 10, 140, 120, 50, icon.view(), icon.view()};
    Morvane::ModSourceWidget source{editor, 300, 20, strip.view(), 105};
    std::vector<float> tables[2] = {std::vector<float>(2048), std::vector<float>(2048)};
    // Kept as a member so that the response lambda in changes() captures only this; capturing the
    // band by value would make the callable larger.
    Morvane::EqBand band{Morvane::EqBandShape::Peaking, 1000.0, 1.0, 1.5};
    int clicks = 0;

    DisplayTree() {
        editor.root = &root;
        root.add(graph);
        root.add(wave);
        root.add(source);
        source.click_callback = [this] { ++clicks; };
        source.set_state(2);
        for (std::size_t i = 0; i < 2048; ++i) {
            const double phase = 6.283185307179586 * static_cast<double>(i) / 2048.0;
            tables[0][i] = static_cast<float>(std::sin(phase));
            // Three cycles at half height against one full cycle, so the tables clearly differ: at
            // i = 512 the first holds 1 and the second -0.5.
            tables[1][i] = static_cast<float>(std::sin(3 * phase) * 0.5);
        }
    }

    void paint() { editor.paint(editor.take_dirty()); }

    void changes() {
        for (int type = 0; type < 10; ++type) {
            graph.set_filter(0, type, 100.0 * (type + 1), 0.1 * type);
            // Runs through the types in reverse, so the two filters never share one. At type = 3
            // the first gets type 3 at 400 and this one type 6 at 2000.
            graph.set_filter(1, 9 - type, 8000.0 / (type + 1), 0.7);
            paint();
        }
        // A response small enough to be held in place.
        graph.set_response(1, [this](std::complex<double> s) { return Morvane::eq_band_response(band, s); },
                           0xFFE1E1E0);
        graph.set_channel_shown(0, false);
        paint();
        graph.set_channel_shown(0, true);
        paint();
        for (int i = 0; i < 4; ++i) {
            // Alternates the tables so each call brings a different wave from the one before,
            // across rounds too, since a round ends on table 1 and starts on table 0.
            wave.set_wave(tables[i % 2], true);
            paint();
        }
        editor.mouse_move(60, 160, {});
        paint();
        editor.mouse_down(60, 160, kLeft);
        editor.mouse_up(60, 160);
        paint();
        // The source dragged onto the graph, then clicked.
        editor.mouse_move(305, 25, {});
        editor.mouse_down(305, 25, kLeft);
        for (int x = 300; x > 60; x -= 15) {
            editor.mouse_move(x, 50, {});
            paint();
        }
        editor.mouse_up(60, 50);
        paint();
        editor.mouse_down(305, 25, kLeft);
        editor.mouse_up(305, 25);
        paint();
    }
};

TEST(DisplayWidgetAllocation, ChangesAndGesturesNeverAllocate) {
    DisplayTree tree;
    tree.editor.paint({0, 0, 400, 300});
    // One unmeasured round lets the buffers grow to the sizes the same steps need again below.
    tree.changes();

    allocations = 0;
    counting = true;
    for (int round = 0; round < 5; ++round) tree.changes();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // One warm-up round and five counted ones give one click each; the drag released over the
    // graph must not count as a click.
    EXPECT_EQ(tree.clicks, 6);
}

} // namespace
