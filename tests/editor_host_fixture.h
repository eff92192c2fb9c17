#pragma once

// A test that hosts the real plug-in library's editor, as a DAW does, in
// either format: the plug-in loaded through its entry (Morvane3.clap or the
// VST3 bundle in the build tree), parent windows made by the test on the test
// display, the editor driven by the host's loop. Queries go through a
// connection of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui_x11_host.h"
#include "tools/hosts/editor_session.h"

namespace editor_host_test {

using std::chrono::milliseconds;
using morvane_tool::ClapEditorSession;
using morvane_tool::EditorSession;
using morvane_tool::Vst3EditorSession;

inline constexpr int kEditorWidth = 1046, kEditorHeight = 674;

inline std::string plugin_path(const std::string& format) {
    return format == "vst3" ? MORVANE_VST3_PATH : MORVANE_PLUGIN_PATH;
}

// The windows directly inside w, bottom first.
inline std::vector<::Window> children_of(Display* display, ::Window w) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> out;
    if (XQueryTree(display, w, &root, &parent, &children, &count)) out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

class EditorHost : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_DISPLAY();
        const char* name = gui_test::test_display_name();
        setenv("DISPLAY", name, 1);   // the editor opens its own connection to the same server
        display = gui_test::open_test_display();
        if (!display) GTEST_SKIP() << "Cannot open the test display " << name;
        root = DefaultRootWindow(display);
    }

    void TearDown() override {
        sessions.clear();   // editors close before their parents go
        if (!display) return;
        for (::Window w : parents) XDestroyWindow(display, w);
        XCloseDisplay(display);
    }

    EditorSession& load(const std::string& format) {
        sessions.push_back(morvane_tool::open_editor_session(format, plugin_path(format)));
        return *sessions.back();
    }

    // A mapped top-level window of the editor's size (at 100 %, unless
    // given), as a host's view.
    ::Window make_parent(int x = 40, int y = 40, qor::Size size = {kEditorWidth, kEditorHeight}) {
        const ::Window w = XCreateSimpleWindow(display, root, x, y, static_cast<unsigned>(size.width),
                                               static_cast<unsigned>(size.height), 0, 0, 0x202020);
        XMapWindow(display, w);
        XSync(display, False);
        parents.push_back(w);
        return w;
    }

    std::vector<::Window> children(::Window w) {
        XSync(display, False);
        return children_of(display, w);
    }

    // Turns the session's loop until its timers fired `ticks` more times.
    static bool run_ticks(EditorSession& session, std::uint64_t ticks = 10) {
        const std::uint64_t target = session.loop().timer_firings() + ticks;
        const auto deadline = gui_test::Clock::now() + gui_test::kPatience;
        while (session.loop().timer_firings() < target) {
            if (gui_test::Clock::now() > deadline) return false;
            session.turn(milliseconds(20));
        }
        return true;
    }

    // Checks that parent holds exactly one window, the editor's, mapped and
    // of the editor's size (at 100 %, unless given); returns it (0 on failure).
    ::Window expect_one_editor_window(::Window parent, qor::Size size = {kEditorWidth, kEditorHeight}) {
        const std::vector<::Window> inside = children(parent);
        EXPECT_EQ(inside.size(), 1u);
        if (inside.size() != 1) return 0;
        XWindowAttributes a{};
        EXPECT_TRUE(XGetWindowAttributes(display, inside[0], &a));
        EXPECT_EQ(a.width, size.width);
        EXPECT_EQ(a.height, size.height);
        EXPECT_EQ(a.map_state, IsViewable);
        return inside[0];
    }

    Display* display = nullptr;
    ::Window root = 0;
    std::vector<::Window> parents;
    std::vector<std::unique_ptr<EditorSession>> sessions;
};

// The same, once per plug-in format.
class EditorHostInBothFormats : public EditorHost, public ::testing::WithParamInterface<const char*> {
protected:
    EditorSession& load() { return EditorHost::load(GetParam()); }
};

} // namespace editor_host_test
