// The host's main thread while a user works in the editor on a real X
// server: the editor driven as a host's loop drives it (a poll on the
// connection that calls dispatch_events, a 16 ms timer that calls tick),
// while a hand on a connection of its own moves the pointer every
// millisecond: drawing a wave in the wave editor with the pencil, or over
// the entries of an open popup menu. Each run reports the longest single
// callback, the figure a host's responsiveness depends on. Needs a display:
// MORVANE_TEST_DISPLAY or DISPLAY, e.g. under Xvfb.
// The plug-in first: Xlib's macros (Always, None) would reach into it.
#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/null_host.h"
#include "tools/hosts/x11_popup_lookup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Id = Morvane::ControlId;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTickPeriod{16};
constexpr milliseconds kStream{1500};   // of pointer moves per run

// The editor open in a host's window at the screen's top-left corner.
struct OpenEditor {
    qor::NullHost host;
    Morvane::Plugin plugin{host};
    Morvane::Editor editor{plugin};
    Display* display = nullptr;
    ::Window parent = 0;
    Clock::duration longest{};
    Clock::time_point next_tick = Clock::now();

    OpenEditor() {
        // The hand looks at windows that may be going: its errors are no failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const char* name = std::getenv("MORVANE_TEST_DISPLAY");
        if (name && *name) setenv("DISPLAY", name, 1);
        display = XOpenDisplay(nullptr);
        if (!display) return;
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, Morvane::Editor::kWidth,
                                     Morvane::Editor::kHeight, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        editor.refresh_all();
        if (!editor.open(parent)) return;
        turn_until([] { return false; }, milliseconds(300));
    }
    ~OpenEditor() {
        editor.close();
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return editor.is_open(); }

    // The host's loop until done() holds or the time is up, each callback timed.
    void turn_until(const std::function<bool()>& done, Clock::duration patience) {
        const auto until = Clock::now() + patience;
        auto timed = [&](auto&& callback) {
            const auto start = Clock::now();
            callback();
            longest = std::max(longest, Clock::now() - start);
        };
        while (!done() && Clock::now() < until) {
            const auto wait = std::chrono::duration_cast<milliseconds>(next_tick - Clock::now()).count();
            pollfd fd{editor.event_fd(), POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(std::max<long long>(wait, 0))) > 0) timed([&] { editor.dispatch_events(); });
            if (Clock::now() >= next_tick) {
                timed([&] { editor.tick(); });
                next_tick = Clock::now() + kTickPeriod;
            }
        }
    }
    qor::Point centre(Morvane::ControlId id) const {
        const qor::Control& c = *editor.control(id);
        return c.to_window(c.width() / 2, c.height() / 2);
    }
};

// A hand on a connection of its own (the editor's window lies at the screen's origin).
struct Hand {
    Display* display = XOpenDisplay(nullptr);
    ~Hand() {
        if (display) XCloseDisplay(display);
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }
    void key(KeySym sym) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
        XSync(display, False);
    }
    // Moves every millisecond for the stream's length, to where(i) each time.
    void stream(const std::function<qor::Point(int)>& where) {
        const auto end = Clock::now() + kStream;
        auto next = Clock::now();
        for (int i = 0; Clock::now() < end; ++i) {
            const qor::Point p = where(i);
            move(p.x, p.y);
            next += milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    }
};

using tool_x11::find_menu;

void report(benchmark::State& state, OpenEditor& open) {
    state.counters["longest_callback_ms"] = std::chrono::duration<double, std::milli>(open.longest).count();
}

// The pencil paints steps across the first slot's wave editor: every move
// changes the drawn wave.
void BM_HostLoopWhileDrawingAWave(benchmark::State& state) {
    OpenEditor open;
    if (!open.ready()) {
        state.SkipWithError("No X display: set MORVANE_TEST_DISPLAY or DISPLAY (for example to an Xvfb)");
        return;
    }
    open.editor.open_wave_editor(0);
    const qor::Point pencil = open.centre(Id::WaveEditorDrawMode);
    const qor::Control& wave = *open.editor.control(Id::WaveEditorPoints);
    const qor::Point corner = wave.to_window();
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread hand([&] {
            Hand h;
            h.move(pencil.x, pencil.y);
            h.button(true);
            h.button(false);
            h.move(corner.x + 10, corner.y + 30);
            h.button(true);
            h.stream([&](int i) {
                return qor::Point{corner.x + 10 + (i * 3) % (wave.width() - 20), corner.y + 10 + (i * 37) % (wave.height() - 20)};
            });
            h.button(false);
            h.move(pencil.x, pencil.y);   // the pencil again: draw mode off for the next run
            h.button(true);
            h.button(false);
            done = true;
        });
        open.turn_until([&] { return done.load(); }, kStream * 20);
        hand.join();
        open.turn_until([] { return false; }, milliseconds(100));
    }
    report(state, open);
    std::lock_guard lock(open.plugin.command_lock());
    state.counters["drawn_points"] = static_cast<double>(open.plugin.wave_slots[0].points.size());
}
BENCHMARK(BM_HostLoopWhileDrawingAWave)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The voice mode dropdown's menu is open, the pointer runs up and down its
// entries (each change of entry redraws the menu), and Escape closes it.
void BM_HostLoopWhileAMenuIsOpen(benchmark::State& state) {
    OpenEditor open;
    if (!open.ready()) {
        state.SkipWithError("No X display: set MORVANE_TEST_DISPLAY or DISPLAY (for example to an Xvfb)");
        return;
    }
    const qor::Point dropdown = open.centre(Id::VoiceMode);
    int shown = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread hand([&] {
            Hand h;
            h.move(dropdown.x, dropdown.y);
            h.button(true);
            h.button(false);
            ::Window menu = 0;
            const auto patience = Clock::now() + std::chrono::seconds(10);
            while (!(menu = find_menu(h.display)) && Clock::now() < patience) std::this_thread::sleep_for(milliseconds(1));
            shown += menu != 0;
            XWindowAttributes a{};
            XGetWindowAttributes(h.display, menu, &a);
            h.stream([&](int i) { return qor::Point{a.x + a.width / 2, a.y + 4 + (i * 3) % std::max(a.height - 8, 1)}; });
            h.key(XK_Escape);
            while (find_menu(h.display) && Clock::now() < patience + kStream) std::this_thread::sleep_for(milliseconds(1));
            done = true;
        });
        open.turn_until([&] { return done.load(); }, kStream * 20);
        hand.join();
        open.turn_until([] { return false; }, milliseconds(100));
    }
    report(state, open);
    state.counters["menus_shown"] = shown;
}
BENCHMARK(BM_HostLoopWhileAMenuIsOpen)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
