#pragma once

// A user at the editor of the real plug-in library, in either format and
// at a zoom: the editor opened in a parent window of the test display (its
// host told the zoom first, unless it is 100 %), and a pointer moved and
// clicked through XTEST at the device pixels of layout positions. The hand
// paces itself to the editor, however slowly the machine runs it: each step
// waits until the editor has handled it, and a click that follows a click
// in the same place waits until the double-click time has passed in the
// server's clock, so that two clicks stay two clicks.
//
// An editor at a zoom can be larger than the screen: the host then moves
// its view (look_at) to show the part the user works in, as a host
// scrolls. The pointer rests, between gestures, over a small window of the
// test's own in the screen's corner, off the editor whatever it covers.

#include "editor_host_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>

#include <X11/extensions/XTest.h>

#include "framework/gui/double_click.h"
#include "framework/gui/scale.h"

namespace editor_host_test {

// The plug-in finds its library folder (presets, the preferences file with
// the user's zoom) through $XDG_DATA_HOME, read once when it first needs
// it: set before anything loads it, to a folder of this process.
inline std::filesystem::path user_test_root() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("morvane-editor-user-test-" + std::to_string(::getpid()));
    return root;
}
inline const bool kUserDataHomeSet = [] {
    ::setenv("XDG_DATA_HOME", (user_test_root() / "data").c_str(), 1);
    return true;
}();
// The folder goes with the process's tests.
struct RemoveUserTestRoot : ::testing::Environment {
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(user_test_root(), ignored);
    }
};
inline ::testing::Environment* const kUserTestRootRemoved = ::testing::AddGlobalTestEnvironment(new RemoveUserTestRoot);

// What the user sits at: the plug-in's format and the zoom of its editor.
struct Seat {
    Seat(const char* f, int p = 100) : format(f), percent(p) {}
    const char* format;
    int percent;
};
inline void PrintTo(const Seat& s, std::ostream* os) { *os << s.format << " at " << s.percent << " %"; }
inline std::string seat_name(const ::testing::TestParamInfo<Seat>& info) {
    return std::string(info.param.format) + "_" + std::to_string(info.param.percent);
}
// Both formats at each of these zooms.
inline auto both_formats_at(std::initializer_list<int> percents) {
    std::vector<Seat> seats;
    for (const int p : percents)
        for (const char* format : {"clap", "vst3"}) seats.emplace_back(format, p);
    return ::testing::ValuesIn(seats);
}

class EditorUser : public EditorHost, public ::testing::WithParamInterface<Seat> {
protected:
    void SetUp() override {
        ASSERT_TRUE(kUserDataHomeSet);
        EditorHost::SetUp();
        if (IsSkipped()) return;
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            GTEST_SKIP() << "The test display has no XTEST extension";
        ASSERT_TRUE(qor::Scale::exactly(GetParam().percent)) << GetParam().percent << " % is not a zoom step";
        screen = {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
        clock.emplace(display);
        make_rest();
        prepare();
        if (HasFatalFailure()) return;
        pointer_far_away();
        session = &load(GetParam().format);
        open_at(zoom());
    }
    void TearDown() override {
        clock.reset();
        EditorHost::TearDown();   // the rest window goes with the connection
    }
    // What a fixture sets up before the plug-in is loaded.
    virtual void prepare() {}

    bool clap() const { return std::strcmp(GetParam().format, "clap") == 0; }
    // The zoom the test's editor opens at.
    qor::Scale zoom() const { return *qor::Scale::exactly(GetParam().percent); }
    int dirty_marks() {
        return clap() ? static_cast<ClapEditorSession&>(*session).hosted.dirty_marks
                      : static_cast<Vst3EditorSession&>(*session).instance.handler.dirty_marks;
    }
    // Whether the host agrees to the sizes the editor asks for (it does
    // unless told otherwise).
    void host_accepts_resizes(bool accept) {
        if (clap()) static_cast<ClapEditorSession&>(*session).hosted.accept_resizes = accept;
        else static_cast<Vst3EditorSession&>(*session).instance.frame.accept_resizes = accept;
    }

    // Opens the editor (closing the open one) in a new parent of its device
    // size at this zoom, the host's (told unless it is 100 % and the host
    // never told another), and waits until it is painted.
    void open_at(qor::Scale z) {
        if (editor_window) {
            session->close_editor();
            editor_window = 0;
        }
        shown = z;
        const qor::Size size = z.to_device(qor::Size{kEditorWidth, kEditorHeight});
        parent_at = kHome;
        host_told_zoom = host_told_zoom || z.percent() != 100;
        session->open_editor(make_parent(kHome.x, kHome.y, size),
                             host_told_zoom ? std::optional<qor::Scale>(z) : std::nullopt);
        XRaiseWindow(display, rest);
        ASSERT_TRUE(run_ticks(*session));
        editor_window = expect_one_editor_window(parents.back(), size);
        ASSERT_NE(editor_window, 0u);
    }
    // The editor's window changed its zoom in place (its host agreed to the
    // size): the host's view follows, and the hand aims at the new zoom.
    void zoomed_to(qor::Scale z) {
        shown = z;
        const qor::Size size = z.to_device(qor::Size{kEditorWidth, kEditorHeight});
        XResizeWindow(display, parents.back(), static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        XSync(display, False);
        editor_sees_input();
    }

    // The host moves its view so that this part of the editor (layout
    // pixels) is on the screen, as near its first place as it can.
    void look_at(qor::Rect part) {
        const qor::Rect d = shown.to_device(part);
        ASSERT_LE(d.width(), screen.width - 2 * kMargin) << "the part is wider than the screen";
        ASSERT_LE(d.height(), screen.height - 2 * kMargin) << "the part is taller than the screen";
        const auto place = [](int home, int first, int end, int size) {
            if (home + end > size - kMargin) home = size - kMargin - end;
            if (home + first < kMargin) home = kMargin - first;
            return home;
        };
        parent_at = {place(kHome.x, d.left, d.right, screen.width), place(kHome.y, d.top, d.bottom, screen.height)};
        XMoveWindow(display, parents.back(), parent_at.x, parent_at.y);
        XRaiseWindow(display, rest);
        XSync(display, False);
        editor_sees_input();
    }
    // The device pixel of a layout position of the editor's window.
    XPoint device(qor::Point layout) const {
        return {static_cast<short>(shown.to_device(layout.x)), static_cast<short>(shown.to_device(layout.y))};
    }
    // The editor's window on the screen (the part of it the screen shows), in
    // the window's device pixels.
    qor::Rect on_screen() const {
        const qor::Size size = shown.to_device(qor::Size{kEditorWidth, kEditorHeight});
        return {std::max(0, -parent_at.x), std::max(0, -parent_at.y),
                std::min(size.width, screen.width - parent_at.x), std::min(size.height, screen.height - parent_at.y)};
    }
    // Where a device pixel of the editor's window is on the screen.
    XPoint screen_point(XPoint at) const {
        return {static_cast<short>(parent_at.x + at.x), static_cast<short>(parent_at.y + at.y)};
    }

    void pointer_far_away() { move_pointer({static_cast<short>(screen.width - 10), static_cast<short>(screen.height - 10)}); }
    // Moves the pointer to a point of the editor's window (layout pixels) and
    // lets it see the motion.
    void pointer_to(qor::Point at) {
        const XPoint to = screen_point(device(at));
        ASSERT_TRUE(to.x >= 0 && to.y >= 0 && to.x < screen.width && to.y < screen.height)
            << "(" << at.x << ", " << at.y << ") is off the screen: look_at it first";
        move_pointer(to);
    }
    void button(bool down) {
        if (down) press_apart();
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        if (down) pressed();
        editor_sees_input();
    }
    void click(qor::Point at) {
        pointer_to(at);
        button(true);
        button(false);
        pointer_far_away();
    }
    // Two clicks the server sees together, as a quick user's.
    void double_click(qor::Point at) {
        pointer_to(at);
        press_apart();
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        pressed();
        editor_sees_input();
        pointer_far_away();
    }

    EditorSession* session = nullptr;
    ::Window editor_window = 0;
    // The zoom of the open editor.
    qor::Scale shown;

private:
    // The editor's double-click rule, as on a desktop that sets none (the
    // test display has no settings daemon).
    static constexpr qor::DoubleClickDetector::Settings kDoubleClick{};
    static constexpr milliseconds kTurn{5};
    // The parent's first place, and the edge a part looked at keeps from the
    // screen's (wider than the rest window).
    static constexpr qor::Point kHome{60, 60};
    static constexpr int kMargin = 20;
    static constexpr int kRest = 16;

    // The rest window: above the host's views, where the pointer waits.
    void make_rest() {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = 0x404040;
        rest = XCreateWindow(display, root, screen.width - kRest, screen.height - kRest, kRest, kRest, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(display, rest);
        XSync(display, False);
    }
    void move_pointer(XPoint to) {
        XTestFakeMotionEvent(display, DefaultScreen(display), to.x, to.y, CurrentTime);
        pointer = to;
        editor_sees_input();
    }
    // Until the editor has handled all input so far, and one tick after it.
    // The pixel it paints back is the first one of its window the screen shows.
    void editor_sees_input() {
        if (!editor_window) {   // no editor yet: the server has it, which is all there is
            XSync(display, False);
            return;
        }
        const qor::Rect shows = on_screen();
        const XPoint probe{static_cast<short>(shows.left), static_cast<short>(shows.top)};
        ASSERT_TRUE(gui_test::editor_caught_up(display, editor_window, [&] { session->turn(kTurn); }, gui_test::kPatience,
                                               probe))
            << "the editor did not handle the input in time";
        ASSERT_TRUE(run_ticks(*session, 1));
    }
    // A press near the last one waits until the server's clock has passed
    // the double-click time since it; the host's loop keeps turning.
    void press_apart() {
        if (!last_press) return;
        if (std::abs(pointer.x - last_press->at.x) > kDoubleClick.distance ||
            std::abs(pointer.y - last_press->at.y) > kDoubleClick.distance)
            return;
        const auto deadline = gui_test::Clock::now() + gui_test::kPatience;
        while (clock->now() - last_press->time <= kDoubleClick.time_ms) {
            ASSERT_LT(gui_test::Clock::now(), deadline) << "the server's clock stands still";
            session->turn(kTurn);
        }
    }
    // The time taken after the press is no earlier than the press's own.
    void pressed() { last_press = Press{pointer, clock->now()}; }

    struct Press {
        XPoint at;
        std::uint32_t time;
    };
    std::optional<gui_test::ServerClock> clock;
    qor::Size screen;
    ::Window rest = 0;
    bool host_told_zoom = false;
    // Where the host's view (and the editor's window, at its top-left) is.
    qor::Point parent_at = kHome;
    XPoint pointer{};
    std::optional<Press> last_press;
};

} // namespace editor_host_test
