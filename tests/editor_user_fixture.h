#pragma once

// A user at the editor of the real plug-in library, in either format: the
// editor opened in a parent window of the test display, and a pointer moved
// and clicked through XTEST, each step followed by the editor's ticks.

#include "editor_host_fixture.h"

#include <cstring>

#include <X11/extensions/XTest.h>

namespace editor_host_test {

class EditorUser : public EditorHostInBothFormats {
protected:
    void SetUp() override {
        EditorHostInBothFormats::SetUp();
        if (IsSkipped()) return;
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            GTEST_SKIP() << "The test display has no XTEST extension";
        prepare();
        if (HasFatalFailure()) return;
        pointer_far_away();
        session = &load();
        session->open_editor(make_parent(60, 60));
        ASSERT_TRUE(run_ticks(*session));
        editor_window = expect_one_editor_window(parents.back());
        ASSERT_NE(editor_window, 0u);
    }
    // What a fixture sets up before the plug-in is loaded.
    virtual void prepare() {}

    bool clap() const { return std::strcmp(GetParam(), "clap") == 0; }
    int dirty_marks() {
        return clap() ? static_cast<ClapEditorSession&>(*session).hosted.dirty_marks
                      : static_cast<Vst3EditorSession&>(*session).instance.handler.dirty_marks;
    }

    void pointer_far_away() {
        XTestFakeMotionEvent(display, DefaultScreen(display), 1270, 1014, CurrentTime);
        XSync(display, False);
    }
    // Moves the pointer to a point of the editor's window and lets it see the motion.
    void pointer_to(XPoint at) {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, editor_window, root, at.x, at.y, &x, &y, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(run_ticks(*session, 2));
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(run_ticks(*session, 2));
    }
    void click(XPoint at) {
        pointer_to(at);
        button(true);
        button(false);
        pointer_far_away();
        ASSERT_TRUE(run_ticks(*session, 3));
    }

    EditorSession* session = nullptr;
    ::Window editor_window = 0;
};

} // namespace editor_host_test
