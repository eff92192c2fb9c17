// The display widgets follow changes without touching the heap once their
// buffers have grown: new filters and responses, new wave tables, hovering,
// toggling and modulation drags, each followed by a paint.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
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

// The editor's graphs and a wave display, fresh: no shape was shown before
// counting starts, so every buffer must be there from construction on (at
// 100 %), or from the first paint at another zoom. A zoomed paint draws each
// display into its part of a device buffer, as the window does.
struct EditorSizedDisplays {
    explicit EditorSizedDisplays(qor::Scale zoom) : zoom(zoom) {
        editor.root = &root;
        for (qor::Control* c : displays) root.add(*c);
        editor.paint({0, 0, 700, 300});
        const qor::Size d = zoom.to_device(qor::Size{700, 300});
        device.assign(static_cast<std::size_t>(d.width * d.height), 0xFF000000);
        whole = {device.data(), d.width, d.height, d.width, zoom, {}};
    }
    void paint() {
        if (zoom == qor::Scale{}) {
            editor.paint(editor.take_dirty());
            return;
        }
        editor.take_dirty();
        for (qor::Control* c : displays)
            c->draw(qor::view_part(whole, c->bounds), {0, 0, c->width(), c->height()});
    }

    qor::Scale zoom;
    qor::Editor editor{700, 300};
    widget_test::BlackPanel root{editor, 700, 300};
    Morvane::FilterGraph filters{editor, 0, 0, 230, 114, -54, 18};
    Morvane::FilterGraph eq{editor, 240, 0, 326, 106, -30, 30};
    Morvane::WaveDisplay wave{8, editor, 0, 200, 120, 50, {}, {}};
    std::array<qor::Control*, 3> displays{&filters, &eq, &wave};
    std::array<Morvane::EqBand, 2> bands{};
    std::vector<std::uint32_t> device;
    qor::Canvas whole;
};

TEST(DisplayWidgetAllocation, EveryFilterEqSettingAndFullScaleWaveShowsInRoomMadeBeforehand) {
    for (const std::int32_t percent : {100, 300}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        EditorSizedDisplays d(*qor::Scale::exactly(percent));
        // A comb makes room for its teeth when it is first shown (a type change, not a drag).
        d.filters.set_filter(0, 8, 1000.0, 0.5);
        d.filters.set_filter(1, 9, 1000.0, 0.5);
        d.paint();

        // Waves within full scale: one swinging from top to bottom at every
        // point the display shows, noise, steps and a sine.
        std::vector<std::vector<float>> waves;
        std::uint32_t u = 12345u;
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<float>& w = waves.emplace_back(2048);
            for (std::size_t i = 0; i < w.size(); ++i) {
                switch (kind) {
                case 0: w[i] = (i / 32) % 2 ? 1.0f : -1.0f; break;
                case 1: w[i] = static_cast<float>(u = u * 1664525u + 1013904223u) * 0x1p-31f - 1.0f; break;
                case 2: w[i] = static_cast<float>(static_cast<int>(i / 128) % 5 - 2) * 0.5f; break;
                default: w[i] = static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(i) / 2048.0));
                }
            }
        }

        allocations = 0;
        counting = true;
        for (int type = 0; type < 10; ++type)
            for (double cutoff = 20.0; cutoff < 22000.0; cutoff *= 1.25)
                for (double resonance = 0.0; resonance <= 1.0; resonance += 0.05) {
                    d.filters.set_filter(type % 2, type, cutoff, resonance);
                    d.paint();
                }
        // Two bands as the editor shows them: shelves or peaks, every gain and width.
        for (int shapes = 0; shapes < 4; ++shapes)
            for (double f = 20.0; f < 22000.0; f *= 2.0)
                for (double gain = -24.0; gain <= 24.0; gain += 12.0)
                    for (double q : {0.0, 0.5, 1.0}) {
                        const double k = 4.0 - 3.9 * q;
                        d.bands = {Morvane::EqBand{shapes & 1 ? Morvane::EqBandShape::Peaking : Morvane::EqBandShape::LowShelf,
                                                   f, k, std::pow(10.0, gain / 40.0)},
                                   Morvane::EqBand{shapes & 2 ? Morvane::EqBandShape::Peaking : Morvane::EqBandShape::HighShelf,
                                                   22000.0 / f, k, std::pow(10.0, -gain / 40.0)}};
                        d.eq.set_response(0, [b = &d.bands](std::complex<double> s) {
                            return Morvane::eq_band_response((*b)[0], s) * Morvane::eq_band_response((*b)[1], s);
                        });
                        d.eq.set_response(1, [b = &d.bands](std::complex<double> s) {
                            return Morvane::eq_band_response((*b)[1], s);
                        }, 0xFFE1E1E0);
                        d.paint();
                    }
        for (int round = 0; round < 3; ++round)
            for (const std::vector<float>& w : waves) {
                d.wave.set_wave(w, true);
                d.paint();
            }
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
    }
}

} // namespace
