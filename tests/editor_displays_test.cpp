// The editor's shape editors and displays on a plug-in in this process,
// driven by routed pointer events: a drawn wave and harmonics reach the
// sound, its display and its name; the MSEG, XLFO and Xform editors write
// their point lists and take the panel's tools; the ADSR curve follows its
// knobs; the graphs follow their parameters; the wave displays open the
// wave editor; the source handles start drags.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <mutex>
#include <numeric>

#include "core/default_waves.h"
#include "editor_test_support.h"
#include "test_host.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/wave_display.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/handles/mod_source_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/spin/spin_button.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/shapes/adsr_view.h"
#include "widgets/shapes/harmonics_editor.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

using editor_test::EditorBench;
using editor_test::Id;
using editor_test::kLeft;
using Morvane::ShapePoint;

template <class W> W& widget(EditorBench& b, Id id) { return static_cast<W&>(*b.editor.control(id)); }

// Renders a held note of 4096 frames and returns the left channel.
std::vector<float> render_note(Morvane::Plugin& plugin) {
    morvane_test::StereoOut<float> out;
    plugin.reset();
    plugin.push_event(qor::Event::note_on(0, 57, 100));
    std::vector<float> left;
    for (int block = 0; block < 8; ++block) {
        out.render(plugin, 512);
        left.insert(left.end(), out.left.begin(), out.left.begin() + 512);
    }
    return left;
}

double difference(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// A bench whose first wave slot is a drawn flat-topped wave, ready to play.
struct ShapeBench : EditorBench {
    ShapeBench() {
        {
            std::lock_guard lock(plugin.command_lock());
            plugin.set_wave_source(0, Morvane::WaveSource::DrawnPoints);
            plugin.set_wave_points(0, std::vector<ShapePoint>{{0.0f, 1.0f, 0.5f}, {0.5f, 1.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
        }
        plugin.set_sample_rate(48000.0);
        plugin.push_all_settings();
        editor.refresh_all();
    }
    // A window point over a shape editor's point (x, level).
    qor::Point over(Id id, float x, float level) {
        const auto& shape = widget<Morvane::MsegEditor>(*this, id);
        const qor::PathPoint p = shape.to_pixels({x, level, 0.5f});
        return shape.to_window(static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y)));
    }
};

TEST(EditorShapes, ADrawnWaveReachesTheSoundItsDisplayAndItsName) {
    ShapeBench b;
    const std::vector<float> before = render_note(b.plugin);
    auto& display = widget<Morvane::WaveDisplay>(b, Id::Osc1WaveADisplay);
    b.click(Id::Osc1WaveADisplay);   // the display opens the wave editor for its slot
    ASSERT_TRUE(b.editor.wave_editor_open());
    EXPECT_TRUE(display.toggled());
    EXPECT_EQ(widget<Morvane::MsegEditor>(b, Id::WaveEditorPoints).point_count(), 4u);
    const int marks = b.host.dirty_marks;

    b.drag(b.over(Id::WaveEditorPoints, 0.5f, 1.0f), b.over(Id::WaveEditorPoints, 0.25f, 1.0f));   // the edge of the pulse moves left
    const std::vector<ShapePoint>& points = b.plugin.wave_slots[0].points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[1].x, 0.25f, 0.01f);
    EXPECT_GT(b.host.dirty_marks, marks);
    EXPECT_TRUE(b.plugin.preset_modified);
    EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::Osc1WaveAWaveform).override_text(), "Custom");
    const std::vector<float> after = render_note(b.plugin);
    EXPECT_GT(difference(before, after), 0.01) << "the drawn wave does not sound";

    // Clicking the display again closes the editor.
    b.click(Id::Osc1WaveADisplay);
    EXPECT_FALSE(b.editor.wave_editor_open());
    EXPECT_FALSE(display.toggled());
}

// Every move of a drag in the wave editor is an edit, and each edit builds
// the slot's tables, which takes longer than a move: the tick writes the
// latest edit, the gesture's end what is left, and the sound is then the
// one the drawn points make.
TEST(EditorShapes, AWaveDragReachesTheSoundOnTheTicksAndAtItsEnd) {
    ShapeBench b;
    b.editor.open_wave_editor(0);
    b.click(Id::WaveEditorDrawMode);   // the pencil: draw mode
    const auto& wave = widget<Morvane::MsegEditor>(b, Id::WaveEditorPoints);
    const std::vector<ShapePoint> before = b.plugin.wave_slots[0].points;
    const int marks = b.host.dirty_marks;
    const auto drag = [&](float from, float to) {
        for (int step = 0; step <= 8; ++step) {
            const float x = from + (to - from) * static_cast<float>(step) / 8.0f;
            const qor::Point p = b.over(Id::WaveEditorPoints, x, step % 2 ? 0.8f : 0.3f);
            b.editor.mouse_move(p.x, p.y, {});
        }
    };
    const qor::Point start = b.over(Id::WaveEditorPoints, 0.05f, 0.8f);
    b.editor.mouse_down(start.x, start.y, kLeft);
    drag(0.05f, 0.5f);
    ASSERT_NE(wave.get_points(), before) << "the drag drew nothing";
    EXPECT_EQ(b.plugin.wave_slots[0].points, before) << "the moves built the tables before the tick";
    EXPECT_EQ(b.host.dirty_marks, marks);

    b.editor.tick();
    EXPECT_EQ(b.plugin.wave_slots[0].points, wave.get_points());
    EXPECT_EQ(b.host.dirty_marks, marks + 1);

    drag(0.5f, 0.95f);
    const qor::Point end = b.over(Id::WaveEditorPoints, 0.95f, 0.3f);
    b.editor.mouse_up(end.x, end.y);
    EXPECT_EQ(b.plugin.wave_slots[0].points, wave.get_points()) << "the gesture's end left an edit waiting";
    EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::Osc1WaveAWaveform).override_text(), "Custom");

    // The same samples as the drawn points written at once.
    ShapeBench at_once;
    {
        std::lock_guard lock(at_once.plugin.command_lock());
        at_once.plugin.set_wave_points(0, wave.get_points());
    }
    at_once.plugin.push_all_settings();
    EXPECT_EQ(b.plugin.wave_slots[0].table, at_once.plugin.wave_slots[0].table);
    EXPECT_EQ(render_note(b.plugin), render_note(at_once.plugin));
}

TEST(EditorShapes, HarmonicsBarsRebuildTheSlotsTable) {
    ShapeBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.set_wave_source(1, Morvane::WaveSource::Harmonics);
    }
    b.editor.open_wave_editor(1);
    auto& bars = widget<Morvane::HarmonicsEditor>(b, Id::WaveEditorHarmonics);
    ASSERT_TRUE(bars.visible);
    const Morvane::WaveformSamples table = b.plugin.wave_slots[1].table;
    const qor::Point third = bars.to_window(2 * 39 + 20, 10);   // the third harmonic, near full
    b.editor.mouse_down(third.x, third.y, kLeft);
    b.editor.mouse_up(third.x, third.y);
    EXPECT_NEAR(b.plugin.wave_slots[1].harmonics[2], 1.0f - 10.0f / 250.0f, 1e-5);
    EXPECT_NE(b.plugin.wave_slots[1].table, table);
    EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::Osc1WaveBWaveform).override_text(), "Custom");
}

TEST(EditorShapes, ModulatorAndXformEditorsWriteTheirOwnLists) {
    ShapeBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.modulators[1].type = Morvane::kMseg;
        b.plugin.modulators[2].type = Morvane::kXlfo;
    }
    b.plugin.push_all_settings();
    struct Case {
        int header;
        Id id;
        std::function<const std::vector<ShapePoint>&(Morvane::Plugin&)> list;
    };
    const Case cases[] = {
        {1, Id::MsegPoints, [](Morvane::Plugin& p) -> const std::vector<ShapePoint>& { return p.modulators[1].mseg_points; }},
        {2, Id::XlfoPoints, [](Morvane::Plugin& p) -> const std::vector<ShapePoint>& { return p.modulators[2].xlfo_points; }},
        {6, Id::XformCurve, [](Morvane::Plugin& p) -> const std::vector<ShapePoint>& { return p.xforms[2].curve; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Morvane::number(c.id));
        b.editor.select_header(c.header);
        ASSERT_TRUE(b.editor.control(c.id)->visible && b.editor.control(c.id)->parent->visible);
        const std::vector<ShapePoint> before = c.list(b.plugin);
        const ShapePoint last = before.back();
        b.drag(b.over(c.id, last.x, last.y), b.over(c.id, last.x, 0.5f));
        const std::vector<ShapePoint>& after = c.list(b.plugin);
        ASSERT_EQ(after.size(), before.size());   // an implied or looped start is not stored
        EXPECT_NEAR(after.back().y, 0.5f, 0.01f);
        EXPECT_EQ(after.front(), before.front());
    }
    // The other modulators kept their lists.
    EXPECT_EQ(b.plugin.modulators[0].mseg_points, Morvane::kDefaultModulatorPoints);
    EXPECT_EQ(b.plugin.xforms[0].curve, Morvane::kIdentityCurve);

    // An Xform whose source swings around zero loses its unipolar output: its curve is dimmed.
    auto& curve = widget<Morvane::MsegEditor>(b, Id::XformCurve);
    EXPECT_FALSE(curve.dimmed());
    widget<Morvane::DropdownWidget>(b, Id::XformSource).select(5);   // "Note"
    b.editor.control_changed(Id::XformSource);
    EXPECT_FALSE(b.plugin.xforms[2].unipolar);
    EXPECT_TRUE(curve.dimmed());
}

TEST(EditorShapes, ThePanelsToolsAndGridReachEveryShapeEditor) {
    ShapeBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.modulators[0].type = Morvane::kMseg;
    }
    b.editor.select_header(0);
    b.click(Id::ShapeDrawMode);   // pencil: draw mode
    b.click(Id::ShapeSnap);   // magnet: snapping without Shift
    b.click(Id::ShapeFollow);   // later points follow
    widget<Morvane::SpinButton>(b, Id::ShapeGridColumns).set_value(8);
    b.editor.control_changed(Id::ShapeGridColumns);
    widget<Morvane::SpinButton>(b, Id::ShapeGridRows).set_value(3);
    b.editor.control_changed(Id::ShapeGridRows);
    for (Id id : {Id::MsegPoints, Id::XlfoPoints, Id::XformCurve}) {
        const auto& shape = widget<Morvane::MsegEditor>(b, id);
        EXPECT_TRUE(shape.draw_mode()) << Morvane::number(id);
        EXPECT_TRUE(shape.snap_inverted()) << Morvane::number(id);
        EXPECT_TRUE(shape.move_following()) << Morvane::number(id);
        EXPECT_EQ(shape.grid_columns(), 8) << Morvane::number(id);
        EXPECT_EQ(shape.grid_rows(), 3) << Morvane::number(id);
    }
    EXPECT_FALSE(b.plugin.preset_modified);   // tools are no part of the sound
    const auto& wave = widget<Morvane::MsegEditor>(b, Id::WaveEditorPoints);
    EXPECT_FALSE(wave.draw_mode());
    b.editor.open_wave_editor(0);
    b.click(Id::WaveEditorDrawMode);
    EXPECT_TRUE(wave.draw_mode());
    EXPECT_EQ(wave.grid_columns(), 8);
}

TEST(EditorDisplays, TheEnvelopeCurveFollowsItsKnobs) {
    ShapeBench b;
    const Morvane::ADSRView& view = *b.editor.adsr_view();
    ASSERT_TRUE(view.visible && view.parent->visible);
    const float release = view.stops().release;
    b.drag(b.centre(Id::ModRelease), {b.centre(Id::ModRelease).x, b.centre(Id::ModRelease).y - 40});   // a longer release
    EXPECT_GT(view.stops().release - view.stops().sustain, release - view.stops().sustain);
    b.drag(b.centre(Id::ModAttackCurve), {b.centre(Id::ModAttackCurve).x, b.centre(Id::ModAttackCurve).y + 200});   // attack curve knob to 0
    EXPECT_FLOAT_EQ(view.attack_shape(), 0.05f);
}

double graph_db(Morvane::FilterResponse response, int n) {
    const double f = 20.0 * std::pow(1000.0, n / 127.0);
    return 20.0 * std::log10(std::clamp(std::abs(response({0.0, f})), 1e-4, 100.0));
}

TEST(EditorDisplays, TheFilterGraphShowsBothFiltersFromTheirParameters) {
    ShapeBench b;
    Morvane::FilterGraph& graph = *b.editor.filter_graph();
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.filters[0] = {true, 1};
        b.plugin.filters[1] = {true, 5};
        b.plugin.filter_link = false;
    }
    b.plugin.filter1_cutoff.set_display(1000.0f);   // as the host would
    b.plugin.filter1_q.set_normalized(0.5f);
    b.plugin.filter2_cutoff.set_display(300.0f);
    b.editor.tick();
    for (int n : {10, 64, 100}) {
        EXPECT_NEAR(graph.sampled_db(0, n), graph_db(Morvane::filter_response(1, 1000.0, 0.5), n), 0.05) << n;
        EXPECT_NEAR(graph.sampled_db(1, n), graph_db(Morvane::filter_response(5, 300.0, 0.0), n), 0.05) << n;
    }
    // Linked, the filters sit half the offset below and above the first cutoff.
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.filter_link = true;
    }
    b.plugin.filter_offset.set_display(24.0f);
    b.editor.tick();
    EXPECT_NEAR(graph.sampled_db(0, 64), graph_db(Morvane::filter_response(1, 500.0, 0.5), 64), 0.05);
    EXPECT_NEAR(graph.sampled_db(1, 64), graph_db(Morvane::filter_response(5, 2000.0, 0.0), 64), 0.05);
}

TEST(EditorDisplays, TheEqGraphShowsBothBandsAndTheEditedOneOnTop) {
    ShapeBench b;
    Morvane::FilterGraph& graph = *b.editor.eq_graph();
    b.plugin.eq_freq[0].set_display(200.0f);
    b.plugin.eq_gain[0].set_display(12.0f);
    b.plugin.eq_freq[1].set_display(5000.0f);
    b.plugin.eq_gain[1].set_display(-6.0f);
    b.plugin.eq_q[1].set_normalized(1.0f);
    b.editor.tick();
    const Morvane::EqBand low{Morvane::EqBandShape::LowShelf, 200.0, 4.0, std::pow(10.0, 12.0 / 40.0)};
    const Morvane::EqBand high{Morvane::EqBandShape::HighShelf, 5000.0, 0.1, std::pow(10.0, -6.0 / 40.0)};
    auto both = [&](std::complex<double> s) { return Morvane::eq_band_response(low, s) * Morvane::eq_band_response(high, s); };
    for (int n : {0, 60, 127}) {
        EXPECT_NEAR(graph.sampled_db(0, n), graph_db(both, n), 0.05) << n;
        EXPECT_NEAR(graph.sampled_db(1, n), graph_db([&](auto s) { return Morvane::eq_band_response(low, s); }, n), 0.05);
    }
    EXPECT_GT(graph.sampled_db(0, 0), 10.0);   // the low shelf lifts the bass
    widget<Morvane::HSwitchControl>(b, Id::EqEditBand).set_selected(1);   // edit band 2: its curve alone goes on top
    b.editor.control_changed(Id::EqEditBand);
    for (int n : {0, 60, 127})
        EXPECT_NEAR(graph.sampled_db(1, n), graph_db([&](auto s) { return Morvane::eq_band_response(high, s); }, n), 0.05);
}

TEST(EditorDisplays, WaveDisplaysShowTheirTablesAndDimWithTheirOscillator) {
    ShapeBench b;
    auto& display = widget<Morvane::WaveDisplay>(b, Id::Osc1WaveADisplay);
    EXPECT_TRUE(display.enabled());
    // The flat-topped wave: high in the first half of the display, low in the second.
    const qor::Point at = display.to_window();
    b.editor.paint({0, 0, 1046, 674});
    auto pixel = [&](int x, int y) { return b.editor.pixels()[static_cast<std::size_t>(at.y + y) * 1046 + at.x + x]; };
    EXPECT_EQ(pixel(30, 10), 0xFF212C31u);   // under the high half's line, the area colour
    EXPECT_NE(pixel(90, 10), 0xFF212C31u);
    const bool second_oscillator = widget<Morvane::WaveDisplay>(b, Id::Osc2WaveADisplay).enabled();
    EXPECT_EQ(second_oscillator, b.plugin.oscillators[1].on);
    b.click(Id::Osc1On);   // oscillator 1 off
    EXPECT_FALSE(display.enabled());
    EXPECT_FALSE(widget<Morvane::WaveDisplay>(b, Id::Osc1WaveBDisplay).enabled());
    EXPECT_EQ(widget<Morvane::WaveDisplay>(b, Id::Osc2WaveADisplay).enabled(), second_oscillator);
}

TEST(EditorDisplays, SourceHandlesStartDragsWithTheirIds) {
    ShapeBench b;
    for (Id id : {Id::NoteSource, Id::VelocitySource, Id::MacroXSource, Id::MacroYSource}) {
        const qor::Point p = b.centre(id);
        b.editor.mouse_down(p.x, p.y, kLeft);
        EXPECT_TRUE(b.editor.dragging()) << Morvane::number(id);
        EXPECT_EQ(b.editor.drag_payload(), Morvane::number(id));
        b.editor.mouse_up(p.x + 100, p.y);
        EXPECT_FALSE(b.editor.dragging());
    }
    EXPECT_EQ(widget<Morvane::ModSourceWidget>(b, Id::NoteSource).state(), 7);   // the note icon
}

} // namespace
