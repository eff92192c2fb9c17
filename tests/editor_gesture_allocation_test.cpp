// No drag in the whole editor touches the heap: the editor open on the test
// display, a control pressed, then every move through control_changed into
// the plug-in's setters and queues, blocks that take what the moves queued,
// and the editor's ticks painting it (and writing what the wave editor left
// for them), up to the release. The press may make room; nothing after it.
// Replaces the global operator new, so it runs on its own.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>

#include "allocation_counter.h"
#include "core/plugin.h"
#include "editor/editor.h"
#include "gui_x11_host.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

using Id = Morvane::ControlId;

using allocation_counter::allocations;
using allocation_counter::counting;
using allocation_counter::releases;
using Morvane::ShapePoint;

constexpr qor::MouseFlags kLeft{true, false, false, false};

// A host that keeps nothing: what it is told costs no memory of its own.
struct QuietHost final : qor::IHost {
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {}; }
    void mark_dirty() override {}
    void values_changed() override {}
};

struct Drag {
    qor::Point from;
    std::vector<qor::Point> path;
};

// From `from` by (dx, dy) in n steps, and half the way back.
std::vector<qor::Point> there_and_back(qor::Point from, int dx, int dy, int n = 24) {
    std::vector<qor::Point> path;
    for (int i = 1; i <= n; ++i) path.push_back({from.x + dx * i / n, from.y + dy * i / n});
    for (int i = n - 1; i >= n / 2; --i) path.push_back({from.x + dx * i / n, from.y + dy * i / n});
    return path;
}

// A pencil going right across a control's rectangle, up and down in steps.
std::vector<qor::Point> zigzag(qor::Point origin, int width, int height) {
    std::vector<qor::Point> path;
    for (int x = 4, i = 0; x < width - 4; x += 9, ++i) {
        const int down = i % 8 * (height - 8) / 8;
        path.push_back({origin.x + x, origin.y + 4 + (i % 16 < 8 ? down : height - 8 - down)});
    }
    return path;
}

// The plug-in and its editor inside a host window on the test display, with
// the audio side run in turn with the editor's ticks on this thread.
struct OpenEditor {
    explicit OpenEditor(Display* server) : display(server) {
        plugin.set_sample_rate(48000.0);
        plugin.push_all_settings();
        editor.refresh_all();
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, Morvane::Editor::kWidth,
                                     Morvane::Editor::kHeight, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        opened = editor.open(parent);
    }
    ~OpenEditor() {
        editor.close();
        XDestroyWindow(display, parent);
        XSync(display, False);
    }

    // What the host's loop does every 16 ms, and a block of the audio thread.
    void tick() {
        pollfd fd{editor.event_fd(), POLLIN, 0};
        if (poll(&fd, 1, 0) > 0) editor.dispatch_events();
        render_block();
        editor.tick();
    }
    void render_block() {
        plugin.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), 256);
    }
    // Until the server shows the editor's window, then a few more ticks.
    bool settle() {
        const bool shown = gui_test::wait_until([&] {
            tick();
            XWindowAttributes a{};
            return XGetWindowAttributes(display, static_cast<::Window>(editor.native_handle()), &a) &&
                   a.map_state == IsViewable;
        });
        for (int i = 0; i < 4; ++i) tick();
        return shown;
    }

    qor::Control& control(Id id) const { return *editor.control(id); }
    qor::Point centre(Id id) const {
        const qor::Control& c = control(id);
        return c.to_window(c.width() / 2, c.height() / 2);
    }
    qor::Point origin(Id id) const { return control(id).to_window(0, 0); }
    void click(Id id) {
        const qor::Point p = centre(id);
        editor.mouse_move(p.x, p.y, {});
        editor.mouse_down(p.x, p.y, kLeft);
        editor.mouse_up(p.x, p.y);
        tick();
    }
    // A window point over a point of a shape editor's shape.
    qor::Point over(Id id, float x, float level) const {
        const auto& shape = static_cast<const Morvane::MsegEditor&>(control(id));
        const qor::PathPoint p = shape.to_pixels({x, level, 0.5f});
        return shape.to_window(static_cast<std::int32_t>(p.x + 0.5f), static_cast<std::int32_t>(p.y + 0.5f));
    }
    void show_modulator(int type) {
        {
            std::lock_guard lock(plugin.command_lock());
            plugin.modulators[0].type = type;
        }
        editor.refresh_all();
        editor.select_header(0);
        tick();
    }

    // Presses, moves along the path with a tick after every other move, and
    // releases: what was allocated and freed from the press to the release,
    // and what was shown and heard just before it.
    struct Counted {
        long allocations, releases;
        Morvane::StateMap sound;
        bool read_out;
    };
    Counted drag(const Drag& d) {
        editor.mouse_move(d.from.x, d.from.y, {});
        tick();
        editor.mouse_down(d.from.x, d.from.y, kLeft);
        allocations = releases = 0;
        counting = true;
        for (std::size_t i = 0; i < d.path.size(); ++i) {
            editor.mouse_move(d.path[i].x, d.path[i].y, {});
            if (i % 2) tick();
        }
        counting = false;
        Counted counted{allocations.load(), releases.load(), sound(), editor.tooltip.shown()};
        editor.mouse_up(d.path.back().x, d.path.back().y);
        tick();
        return counted;
    }

    Morvane::StateMap sound() {
        Morvane::StateMap state;
        std::lock_guard lock(plugin.command_lock());
        plugin.collect_state(state, false);
        return state;
    }

    Display* display;
    ::Window parent = 0;
    QuietHost host;
    Morvane::Plugin plugin{host};
    Morvane::Editor editor{plugin};
    bool opened = false;
    std::array<float, 256> left{}, right{};
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
};

TEST(EditorGestureAllocation, NoDragInTheEditorAllocatesAfterThePress) {
    SKIP_WITHOUT_TEST_DISPLAY();
    setenv("DISPLAY", gui_test::test_display_name(), 1);   // the editor's own connection
    Display* display = gui_test::open_test_display();
    ASSERT_NE(display, nullptr);

    struct Gesture {
        std::string what;
        std::function<Drag(OpenEditor&)> prepare;   // what the user opened and switched before the press
        bool reads_out = false;                     // the tooltip shows the value meanwhile
    };
    // Up (dy < 0) or down from a knob's centre; along a slider or bar from its left end.
    auto knob = [](Id id, int dy) {
        return [id, dy](OpenEditor& e) { return Drag{e.centre(id), there_and_back(e.centre(id), 3, dy)}; };
    };
    auto adsr = [&](Id id, int dy) {
        return [&knob, id, dy](OpenEditor& e) {
            e.show_modulator(Morvane::kAdsr);
            return knob(id, dy)(e);
        };
    };
    auto across = [](Id id) {
        return [id](OpenEditor& e) {
            const qor::Point o = e.origin(id), from{o.x + 4, o.y + e.control(id).height() / 2};
            return Drag{from, there_and_back(from, 80, 0)};
        };
    };
    const Gesture gestures[] = {
        {"cutoff knob, a host parameter", knob(Id::Filter1Cutoff, 120), true},
        {"noise colour knob, a setting", knob(Id::Osc1NoiseColor, -120)},
        {"ratio", knob(Id::Osc1WaveARatio, -120), true},
        {"balance slider", across(Id::FilterBalance), true},
        {"pan slider", across(Id::VoicePan), true},
        {"phase bar", across(Id::Osc1WaveAPhase)},
        {"EQ gain knob and its graph",
         [&](OpenEditor& e) {
             e.click(Id::PageSwitch);   // the effects page
             return knob(Id::EqGain1, -120)(e);
         },
         true},
        {"ADSR attack, the envelope view following", adsr(Id::ModAttack, -120), true},
        {"ADSR decay", adsr(Id::ModDecay, -120), true},
        {"ADSR sustain", adsr(Id::ModSustain, 120), true},
        {"ADSR release", adsr(Id::ModRelease, -120), true},
        {"ADSR attack curve", adsr(Id::ModAttackCurve, -120)},
        {"ADSR decay and release curve", adsr(Id::ModDecayCurve, -120)},
        {"MSEG point", [](OpenEditor& e) {
             e.show_modulator(Morvane::kMseg);
             const qor::Point p = e.over(Id::MsegPoints, 0.5f, 1.0f);
             return Drag{p, there_and_back(p, 150, 120)};
         }},
        {"MSEG pencil sweep", [](OpenEditor& e) {
             e.show_modulator(Morvane::kMseg);
             e.click(Id::ShapeDrawMode);   // draw mode
             const qor::Point o = e.origin(Id::MsegPoints);
             const qor::Control& shape = e.control(Id::MsegPoints);
             return Drag{{o.x + 4, o.y + 20}, zigzag(o, shape.width(), shape.height())};
         }},
        {"XLFO point", [](OpenEditor& e) {
             e.show_modulator(Morvane::kXlfo);
             const qor::Point p = e.over(Id::XlfoPoints, 0.5f, 1.0f);
             return Drag{p, there_and_back(p, -150, 140)};
         }},
        {"Xform point", [](OpenEditor& e) {
             {
                 std::lock_guard lock(e.plugin.command_lock());
                 e.plugin.set_xform_curve(0, std::vector<ShapePoint>{{0.0f, 0.0f, 0.5f}, {0.4f, 0.7f, 0.5f}, {1.0f, 1.0f, 0.5f}});
             }
             e.editor.refresh_all();
             e.editor.select_header(4);
             e.tick();
             const qor::Point p = e.over(Id::XformCurve, 0.4f, 0.7f);
             return Drag{p, there_and_back(p, 160, 90)};
         }},
        {"harmonics bars", [](OpenEditor& e) {
             e.editor.open_wave_editor(0);
             e.click(Id::WaveEditorSource);   // harmonics
             const qor::Point o = e.origin(Id::WaveEditorHarmonics);
             const qor::Control& bars = e.control(Id::WaveEditorHarmonics);
             return Drag{{o.x + 4, o.y + 20}, zigzag(o, bars.width(), bars.height() - 30)};
         }},
        {"drawn wave point", [](OpenEditor& e) {
             e.editor.open_wave_editor(1);
             const auto& wave = static_cast<const Morvane::MsegEditor&>(e.control(Id::WaveEditorPoints));
             const ShapePoint& middle = wave.point(wave.point_count() / 2);
             const qor::Point p = e.over(Id::WaveEditorPoints, middle.x, middle.y);
             return Drag{p, there_and_back(p, 120, -100)};
         }},
        {"drawn wave pencil sweep", [](OpenEditor& e) {
             e.editor.open_wave_editor(2);
             e.click(Id::WaveEditorDrawMode);   // the pencil
             const qor::Point o = e.origin(Id::WaveEditorPoints);
             const qor::Control& wave = e.control(Id::WaveEditorPoints);
             return Drag{{o.x + 4, o.y + 20}, zigzag(o, wave.width(), wave.height())};
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        OpenEditor e(display);
        ASSERT_TRUE(e.opened);
        ASSERT_TRUE(e.settle()) << "the editor's window was never shown";
        const Drag d = g.prepare(e);
        const Morvane::StateMap before = e.sound();
        const OpenEditor::Counted counted = e.drag(d);
        EXPECT_NE(counted.sound, before) << "nothing reached the sound before the release";
        EXPECT_TRUE(counted.read_out || !g.reads_out) << "no readout while the value moved";
        EXPECT_EQ(counted.allocations, 0);
        EXPECT_EQ(counted.releases, 0);
    }
    XCloseDisplay(display);
}

} // namespace
