// The editor window on a real X server, driven as a host drives it: the
// child window, what reaches the screen, the mouse through XTEST, the
// keyboard focus an embedder gives it (XEmbed, the X input focus), and the
// host's mistakes the window must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include <fcntl.h>

#include <X11/keysym.h>

#include "framework/gui/x11/error_trap.h"
#include "framework/gui/x11/x11_window.h"
#include "gui_probe.h"
#include "gui_x11_host.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using gui_test::wait_until;
using Lines = std::vector<std::string>;

constexpr int kWidth = 240, kHeight = 160;

// An editor of 240 x 160 with a root container and two probes: a in the middle (it
// captures the mouse while pressed) and b in the upper right.
struct EditorWindow : gui_test::X11Host {
    qor::Editor editor{kWidth, kHeight};
    EventLog log;
    qor::WidgetContainer tree{editor, 0, 0, kWidth, kHeight};
    Probe a{editor, "a", 40, 40, 60, 40, 0xFFC03020, log};
    Probe b{editor, "b", 160, 20, 50, 50, 0xFF30B060, log};

    void SetUp() override {
        gui_test::X11Host::SetUp();
        if (IsSkipped()) return;
        tree.add(a);
        tree.add(b);
        editor.root = &tree;
        a.captures = true;
        parent = make_parent(kParentX, kParentY, kWidth + 20, kHeight + 20);
        ASSERT_TRUE(editor.open(parent));
        ASSERT_TRUE(pump_until(editor, [&] { return viewable(editor.native_handle()); }));
    }
    void TearDown() override {
        editor.close();
        gui_test::X11Host::TearDown();
    }

    bool viewable(::Window w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(host, w, &attributes) && attributes.map_state == IsViewable;
    }
    void pointer_to(int x, int y) { pointer_to_screen(kParentX + x, kParentY + y); }
    // Pumps until the log holds n lines.
    bool wait_for_lines(std::size_t n) { return pump_until(editor, [&] { return log.lines.size() >= n; }); }
    bool screen_matches_buffer() {
        return pump_until(editor, [&] {
            const auto shown = gui_test::server_pixels(host, editor.native_handle(), 0, 0, kWidth, kHeight);
            if (shown.size() != static_cast<std::size_t>(kWidth * kHeight)) return false;
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] != (editor.pixels()[i] & 0xFFFFFFu)) return false;
            return true;
        });
    }
    const qor::x11::X11Window& native() { return static_cast<qor::x11::X11Window&>(editor.native()); }

    ::Window parent = 0;
};

TEST_F(EditorWindow, IsAChildOfTheHostsWindowAtItsTopLeft) {
    ::Window root_return = 0, parent_return = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(host, parent, &root_return, &parent_return, &children, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(children[0], editor.native_handle());
    XFree(children);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(host, editor.native_handle(), &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_GE(editor.event_fd(), 0);
}

TEST_F(EditorWindow, TheServerShowsTheBufferAndATickCopiesOnlyWhatWasInvalidated) {
    // The first exposure painted and copied everything, through shared memory.
    EXPECT_TRUE(native().shares_memory());
    ASSERT_TRUE(screen_matches_buffer());
    const auto at = [&](int x, int y) {
        return gui_test::server_pixels(host, editor.native_handle(), x, y, 1, 1).at(0);
    };
    EXPECT_EQ(at(50, 50), 0xC03020u);

    // Without an invalidation a tick shows nothing new, even after a paint into the buffer.
    a.colour = 0xFF1020F0;
    b.colour = 0xFFF0F010;
    editor.paint({0, 0, kWidth, kHeight});
    editor.tick();
    b.invalidate();
    (void)editor.take_dirty();   // b's request is taken away: only a's goes out
    a.invalidate();
    ASSERT_TRUE(pump_until(editor, [&] { return at(50, 50) == 0x1020F0u; }));
    EXPECT_EQ(at(170, 30), 0x30B060u);   // the buffer has b's new colour, the screen not
    b.invalidate();
    ASSERT_TRUE(screen_matches_buffer());
}

TEST_F(EditorWindow, APressDraggedOutsideKeepsTheCaptureUntilTheRelease) {
    pointer_to(50, 50);
    button(Button1, true);
    pointer_to(70, 60);
    pointer_to(-60, 300);   // outside the host's window: only the capture brings these
    pointer_to(-50, 310);
    ASSERT_TRUE(pump_until(editor, [&] { return !log.lines.empty() && log.lines.back() == "a move -90,270"; }));
    button(Button1, false);
    ASSERT_TRUE(wait_for_lines(log.lines.size() + 2));
    Lines seen = log.lines;
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "a move 10,10");
    EXPECT_EQ(seen[1], "a down 10,10 left");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "a leave"), 1) << "no leave while captured";
    EXPECT_EQ(seen[seen.size() - 2], "a up -90,270");
    EXPECT_EQ(seen.back(), "a leave");
    EXPECT_EQ(editor.capture(), nullptr);

    // The pointer comes back: it is reported again.
    pointer_to(170, 30);
    ASSERT_TRUE(wait_for_lines(seen.size() + 1));
    EXPECT_EQ(log.lines.back(), "b move 10,10");
}

TEST_F(EditorWindow, LeavingTheWindowLeavesTheHoveredControl) {
    key(XK_Control_L, true);
    pointer_to(180, 40);
    ASSERT_TRUE(wait_for_lines(1));
    key(XK_Control_L, false);
    EXPECT_EQ(log.lines, (Lines{"b move 20,20 ctrl"}));
    pointer_to_screen(kFarX, kFarY);   // straight out of the window: no move, only the leave
    ASSERT_TRUE(wait_for_lines(2));
    EXPECT_EQ(log.lines.back(), "b leave");
    EXPECT_EQ(editor.hover(), nullptr);
}

TEST_F(EditorWindow, WheelButtonsAreNotchesOf120WithTheKeyState) {
    pointer_to(180, 40);
    key(XK_Shift_L, true);
    click(Button4);
    click(Button4);
    click(Button5);
    key(XK_Shift_L, false);
    ASSERT_TRUE(wait_for_lines(4));
    EXPECT_EQ(log.lines, (Lines{"b move 20,20", "b wheel 20,20 steps 1 keys 4", "b wheel 20,20 steps 1 keys 4",
                                "b wheel 20,20 steps -1 keys 4"}));
    EXPECT_EQ(editor.wheel_remainder(), 0);
}

TEST_F(EditorWindow, AQuickSecondClickIsADoubleClickASlowOneIsNot) {
    pointer_to(180, 40);
    click(Button1, CurrentTime, 2);
    ASSERT_TRUE(wait_for_lines(5));
    EXPECT_EQ(log.lines, (Lines{"b move 20,20", "b down 20,20 left", "b up 20,20", "b double 20,20 left", "b up 20,20"}));
    log.clear();
    // The server holds the next press back for longer than the double-click time.
    const unsigned long later = native().double_click_settings().time_ms + 150;
    click(Button3);
    click(Button3, later);
    ASSERT_TRUE(wait_for_lines(4));
    EXPECT_EQ(log.lines, (Lines{"b down 20,20 right", "b up 20,20", "b down 20,20 right", "b up 20,20"}));
}

// The test is the embedder: it reads the window's _XEMBED_INFO as the SDK's
// editorhost, GtkSocket and JUCE do, announces itself, and moves the focus
// and its top-level's activation.
TEST_F(EditorWindow, TakesPartInXEmbedWithItsEmbedder) {
    namespace xembed = gui_test::xembed;
    const ::Window client = editor.native_handle();
    const std::optional<xembed::Info> first = xembed::read_info(host, client);
    ASSERT_TRUE(first) << "no _XEMBED_INFO on the editor's window";
    EXPECT_EQ(first->version, 0);
    EXPECT_EQ(first->flags, 0) << "editorhost refuses a window that says it is mapped when it appears";
    EXPECT_TRUE(viewable(client)) << "it maps itself for hosts that do not speak XEmbed";

    xembed::send(host, client, xembed::kEmbeddedNotify, 0, static_cast<long>(parent), 0);
    ASSERT_TRUE(pump_until(editor, [&] {
        const auto info = xembed::read_info(host, client);
        return info && info->flags == xembed::kMapped;
    })) << "once embedded, its flags say it is mapped, so that the embedder unmaps it before taking it out";
    EXPECT_EQ(native().xembed().embedder(), parent);
    EXPECT_EQ(native().xembed().version(), 0);

    struct Step {
        long message;
        bool active, focused;   // what the window holds afterwards
    };
    const Step steps[] = {
        {xembed::kWindowActivate, true, false},  {xembed::kFocusIn, true, true},
        {xembed::kModalityOn, true, true},       // understood by none of the editor's parts: ignored
        {xembed::kWindowDeactivate, false, true}, {xembed::kFocusOut, false, false},
        {xembed::kFocusIn, false, true},         {xembed::kWindowActivate, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        xembed::send(host, client, step.message, xembed::kFocusCurrent);
        ASSERT_TRUE(pump_until(editor, [&] {
            return native().xembed().active() == step.active && editor.has_focus() == step.focused;
        })) << "active " << native().xembed().active() << ", focused " << editor.has_focus();
    }
    EXPECT_EQ(native().errors().count, 0u);

    // A new window starts over: not focused, the first flags again.
    ASSERT_TRUE(editor.open(parent));
    EXPECT_FALSE(editor.has_focus());
    EXPECT_EQ(native().xembed().embedder(), 0u);
    const auto again = xembed::read_info(host, editor.native_handle());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->flags, 0);
}

// A host that does not speak XEmbed may give the window the X input focus
// itself; a keyboard grab (a menu's, or the host's) only borrows it.
TEST_F(EditorWindow, FollowsTheXInputFocusButNotAGrabsBorrowing) {
    namespace xembed = gui_test::xembed;
    const ::Window client = editor.native_handle();
    XSetInputFocus(host, client, RevertToParent, CurrentTime);
    XSync(host, False);
    ASSERT_TRUE(pump_until(editor, [&] { return editor.has_focus(); }));

    // Each grab and ungrab is followed by a message: once that is handled,
    // so are the focus events the grab caused.
    ASSERT_EQ(XGrabKeyboard(host, parent, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    xembed::send(host, client, xembed::kWindowActivate);
    ASSERT_TRUE(pump_until(editor, [&] { return native().xembed().active(); }));
    EXPECT_TRUE(editor.has_focus()) << "while grabbed";
    XUngrabKeyboard(host, CurrentTime);
    xembed::send(host, client, xembed::kWindowDeactivate);
    ASSERT_TRUE(pump_until(editor, [&] { return !native().xembed().active(); }));
    EXPECT_TRUE(editor.has_focus()) << "after the grab";

    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    XSync(host, False);
    ASSERT_TRUE(pump_until(editor, [&] { return !editor.has_focus(); }));
    EXPECT_EQ(native().errors().count, 0u);
}

// A control whose moves call back, for handlers that take their time.
class MoveHandler : public qor::Control {
public:
    MoveHandler(qor::Editor& editor, std::function<void()> moved)
        : Control(editor, 0, 0, kWidth, kHeight), moved_(std::move(moved)) {}
    void draw(qor::Canvas canvas, qor::Rect) override { qor::fill_rect(canvas, {0, 0, canvas.width, canvas.height}, 0xFF203040); }
    void on_mouse_move(std::int32_t, std::int32_t, qor::MouseFlags) override {
        ++moves;
        moved_();
    }
    int moves = 0;

private:
    std::function<void()> moved_;
};

// Moves that come faster than they are handled: each handled move brings
// the next one before its handler returns, as a pointer that moves every
// 2 ms does to handlers slower than that. A dispatch handles what had
// arrived when it began and returns; the next ones wait for the next call.
TEST_F(EditorWindow, ADispatchReturnsWhileMovesKeepComing) {
    constexpr int kMoves = 40;
    MoveHandler handler{editor, [&] {
                            if (handler.moves >= kMoves) return;
                            pointer_to(20 + handler.moves % 2 * 10, 20);   // from another client
                            pollfd fd{editor.event_fd(), POLLIN, 0};
                            poll(&fd, 1, static_cast<int>(gui_test::kPatience.count()));
                        }};
    editor.root = &handler;
    pointer_to(60, 60);
    pollfd fd{editor.event_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, static_cast<int>(gui_test::kPatience.count())), 1);
    editor.dispatch_events();
    EXPECT_LE(handler.moves, 2) << "one dispatch chased the stream";
    ASSERT_TRUE(pump_until(editor, [&] { return handler.moves >= kMoves; })) << "the moves after it were lost";
    editor.root = &tree;
}

TEST_F(EditorWindow, ClosingTwiceAndReopeningWork) {
    const int fd = editor.event_fd();
    editor.close();
    editor.close();
    EXPECT_FALSE(editor.is_open());
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the connection is closed";
    EXPECT_EQ(errno, EBADF);
    editor.tick();
    editor.dispatch_events();
    ASSERT_TRUE(editor.open(parent));
    ASSERT_TRUE(pump_until(editor, [&] { return viewable(editor.native_handle()); }));
    ASSERT_TRUE(screen_matches_buffer());
    // Opening again moves the window to the new parent.
    const ::Window other = make_parent(kParentX + 300, kParentY, kWidth, kHeight);
    ASSERT_TRUE(editor.open(other));
    ::Window root_return = 0, parent_return = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(host, editor.native_handle(), &root_return, &parent_return, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent_return, other);
    EXPECT_EQ(native().errors().count, 0u);
}

TEST_F(EditorWindow, AHostThatDestroysItsWindowFirstDoesNotBringTheEditorDown) {
    for (bool dispatched : {false, true}) {
        SCOPED_TRACE(dispatched);
        XDestroyWindow(host, parent);
        parents.erase(std::find(parents.begin(), parents.end(), parent));
        XSync(host, False);
        if (dispatched) editor.dispatch_events();   // the editor may or may not have seen its window go
        a.invalidate();
        editor.tick();
        editor.tooltip.show("after the host's window", 10, 10);
        const int fd = editor.event_fd();
        editor.close();
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
        EXPECT_EQ(qor::x11::watched_connections(), 0u);
        // Another round with a new parent.
        parent = make_parent(kParentX, kParentY, kWidth, kHeight);
        ASSERT_TRUE(editor.open(parent));
    }
}

TEST_F(EditorWindow, NeverTickedItStillShowsItselfAndClosesCleanly) {
    editor.close();
    qor::Editor quiet{64, 64};
    ASSERT_TRUE(quiet.open(parent));
    for (int i = 0; i < 100; ++i) quiet.add_dirty({i % 60, 0, i % 60 + 4, 4});
    // Only events are handled: the exposure still paints.
    ASSERT_TRUE(wait_until([&] {
        pollfd fd{quiet.event_fd(), POLLIN, 0};
        if (poll(&fd, 1, 4) > 0) quiet.dispatch_events();
        const auto shown = gui_test::server_pixels(host, quiet.native_handle(), 0, 0, 1, 1);
        return viewable(quiet.native_handle()) && shown.size() == 1 && shown[0] == 0;
    })) << std::hex << gui_test::server_pixels(host, quiet.native_handle(), 0, 0, 1, 1).at(0) << " " << viewable(quiet.native_handle());
    quiet.close();
}

TEST_F(EditorWindow, AnInvalidParentFailsWithoutLeavingAConnection) {
    editor.close();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(editor.open(0x1234567));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot create the editor window"), std::string::npos) << err;
    EXPECT_FALSE(editor.is_open());
    EXPECT_EQ(editor.event_fd(), -1);
    EXPECT_EQ(qor::x11::watched_connections(), 0u);
}

int host_handler_calls = 0;
int host_error_handler(Display*, XErrorEvent*) {
    ++host_handler_calls;
    return 0;
}

TEST_F(EditorWindow, TheHostsErrorHandlerIsKeptAndPutBackOnceTheLastWindowCloses) {
    editor.close();
    XSetErrorHandler(host_error_handler);
    qor::Editor second{32, 32};
    ASSERT_TRUE(editor.open(parent));
    ASSERT_TRUE(second.open(parent));
    EXPECT_EQ(qor::x11::watched_connections(), 2u);
    // The host's own errors still reach the host's handler, once each.
    host_handler_calls = 0;
    XMapWindow(host, 0x7654321);
    XSync(host, False);
    EXPECT_EQ(host_handler_calls, 1);
    editor.close();
    XMapWindow(host, 0x7654321);
    XSync(host, False);
    EXPECT_EQ(host_handler_calls, 2);
    second.close();
    EXPECT_EQ(qor::x11::watched_connections(), 0u);
    EXPECT_EQ(XSetErrorHandler(nullptr), host_error_handler);
}

} // namespace
