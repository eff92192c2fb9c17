#pragma once

// A user at the editor of the real plug-in library, in either format: the
// editor opened in a parent window of the test display, and a pointer moved
// and clicked through XTEST. The hand paces itself to the editor, however
// slowly the machine runs it: each step waits until the editor has handled
// it, and a click that follows a click in the same place waits until the
// double-click time has passed in the server's clock, so that two clicks
// stay two clicks.

#include "editor_host_fixture.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include <X11/extensions/XTest.h>

#include "framework/gui/double_click.h"

namespace editor_host_test {

class EditorUser : public EditorHostInBothFormats {
protected:
    void SetUp() override {
        EditorHostInBothFormats::SetUp();
        if (IsSkipped()) return;
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            GTEST_SKIP() << "The test display has no XTEST extension";
        clock.emplace(display);
        prepare();
        if (HasFatalFailure()) return;
        pointer_far_away();
        session = &load();
        session->open_editor(make_parent(60, 60));
        ASSERT_TRUE(run_ticks(*session));
        editor_window = expect_one_editor_window(parents.back());
        ASSERT_NE(editor_window, 0u);
    }
    void TearDown() override {
        clock.reset();
        EditorHostInBothFormats::TearDown();
    }
    // What a fixture sets up before the plug-in is loaded.
    virtual void prepare() {}

    bool clap() const { return std::strcmp(GetParam(), "clap") == 0; }
    int dirty_marks() {
        return clap() ? static_cast<ClapEditorSession&>(*session).hosted.dirty_marks
                      : static_cast<Vst3EditorSession&>(*session).instance.handler.dirty_marks;
    }

    void pointer_far_away() { move_pointer({1270, 1014}); }
    // Moves the pointer to a point of the editor's window and lets it see the motion.
    void pointer_to(XPoint at) {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, editor_window, root, at.x, at.y, &x, &y, &child);
        move_pointer({static_cast<short>(x), static_cast<short>(y)});
    }
    void button(bool down) {
        if (down) press_apart();
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        if (down) pressed();
        editor_sees_input();
    }
    void click(XPoint at) {
        pointer_to(at);
        button(true);
        button(false);
        pointer_far_away();
    }
    // Two clicks the server sees together, as a quick user's.
    void double_click(XPoint at) {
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

private:
    // The editor's double-click rule, as on a desktop that sets none (the
    // test display has no settings daemon).
    static constexpr qor::DoubleClickDetector::Settings kDoubleClick{};
    static constexpr milliseconds kTurn{5};

    void move_pointer(XPoint to) {
        XTestFakeMotionEvent(display, DefaultScreen(display), to.x, to.y, CurrentTime);
        pointer = to;
        editor_sees_input();
    }
    // Until the editor has handled all input so far, and one tick after it.
    void editor_sees_input() {
        if (!editor_window) {   // no editor yet: the server has it, which is all there is
            XSync(display, False);
            return;
        }
        ASSERT_TRUE(gui_test::editor_caught_up(display, editor_window, [&] { session->turn(kTurn); }))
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
    XPoint pointer{};
    std::optional<Press> last_press;
};

} // namespace editor_host_test
