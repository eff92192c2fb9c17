#pragma once

// A test that acts as an X11 plug-in host: it makes a parent window on the
// test display, opens an editor inside it, drives the pointer through XTEST
// and pumps the editor's events the way a host's loop does (poll on the
// connection, dispatch, a 16 ms tick). Every wait has a timeout instead of a
// fixed sleep, as the X server may be slow on a busy machine.
//
// The tests run only on a display of their own, MORVANE_TEST_DISPLAY (the
// Xvfb that scripts/test starts), never on the desktop's, whose pointer they
// would move.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "framework/gui/editor.h"

namespace gui_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr milliseconds kPatience{8000};

// The test display's name, or null when there is none.
inline const char* test_display_name() {
    const char* name = std::getenv("MORVANE_TEST_DISPLAY");
    return name && *name ? name : nullptr;
}

#define SKIP_WITHOUT_TEST_DISPLAY()                                                                             \
    do {                                                                                                        \
        if (!gui_test::test_display_name())                                                                     \
            GTEST_SKIP() << "No test display: these tests need an X server of their own. scripts/test starts "  \
                            "one with Xvfb; or start `Xvfb :99 -screen 0 1280x1024x24 -noreset` and set "                \
                            "MORVANE_TEST_DISPLAY=:99";                                                         \
    } while (false)

// A connection to the test display. An X server started without -noreset
// resets when its last client leaves, and refuses connections meanwhile.
inline Display* open_test_display() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Display* display = XOpenDisplay(test_display_name())) return display;
        poll(nullptr, 0, 50);
    }
    return nullptr;
}

// Waits until done() holds, for at most the patience; false on timeout.
inline bool wait_until(const std::function<bool()>& done, milliseconds patience = kPatience) {
    const auto deadline = Clock::now() + patience;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

// The pixels of a window as the server holds them, 0x00RRGGBB per pixel.
inline std::vector<std::uint32_t> server_pixels(Display* display, ::Window window, int x, int y, int w, int h) {
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
}

// The X server's clock, in milliseconds. It stamps every event the editor
// reads, and the editor tells a double click from two clicks by those
// stamps, however late it reads them. A property change on a window of
// this connection comes back stamped with it.
class ServerClock {
public:
    explicit ServerClock(Display* display)
        : display_(display), window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          property_(XInternAtom(display, "MORVANE_TEST_CLOCK", False)) {
        XSelectInput(display_, window_, PropertyChangeMask);
    }
    ~ServerClock() { XDestroyWindow(display_, window_); }
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    // No earlier than any event the server made before the call.
    std::uint32_t now() {
        const unsigned char byte = 0;
        XChangeProperty(display_, window_, property_, XA_INTEGER, 8, PropModeReplace, &byte, 1);
        XEvent event;
        XWindowEvent(display_, window_, PropertyChangeMask, &event);   // the server sends it as it changes the property
        return static_cast<std::uint32_t>(event.xproperty.time);
    }

private:
    Display* display_;
    ::Window window_;
    Atom property_;
};

// Waits until the editor of window has handled every event the server sent
// it before the call, while turn() runs the editor's side (the host's loop,
// or nothing when another thread runs it). A pixel of the window (its
// first, or probe: one on the screen when the window is larger) is painted
// over from this connection and its exposure sent after those events: the
// editor handles its events in order, so when it has painted the pixel back
// it has seen them all. False on timeout.
inline bool editor_caught_up(Display* display, ::Window window, const std::function<void()>& turn,
                             milliseconds patience = kPatience, XPoint probe = {0, 0}) {
    const auto deadline = Clock::now() + patience;
    auto pixel = [&] {
        const std::vector<std::uint32_t> shown = server_pixels(display, window, probe.x, probe.y, 1, 1);
        return shown.empty() ? 0xFFFFFFFFu : shown[0];
    };
    // The mark is the pixel's complement; painted again while the editor
    // (on another thread) paints over it first.
    std::uint32_t mark = 0;
    for (;;) {
        mark = pixel() ^ 0xFFFFFFu;
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, mark);
        XFillRectangle(display, window, gc, probe.x, probe.y, 1, 1);
        XFreeGC(display, gc);
        if (pixel() == mark) break;
        if (Clock::now() > deadline) return false;   // the pixel is hidden
        turn();
    }
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.display = display;
    expose.xexpose.window = window;
    expose.xexpose.x = probe.x;
    expose.xexpose.y = probe.y;
    expose.xexpose.width = expose.xexpose.height = 1;
    XSendEvent(display, window, False, ExposureMask, &expose);
    XFlush(display);
    while (pixel() == mark) {
        if (Clock::now() > deadline) return false;
        turn();
    }
    return true;
}

// An embedder's side of the XEmbed protocol, with the numbers of the
// freedesktop.org specification (version 0), written out here so that the
// window's own cannot hide a mistake.
namespace xembed {

inline constexpr long kMapped = 1L << 0;
enum Message : long {
    kEmbeddedNotify = 0,
    kWindowActivate = 1,
    kWindowDeactivate = 2,
    kRequestFocus = 3,
    kFocusIn = 4,
    kFocusOut = 5,
    kModalityOn = 10,
};
inline constexpr long kFocusCurrent = 0;

struct Info {
    long version = -1;
    long flags = -1;
};

// The client's _XEMBED_INFO as embedders read it (type _XEMBED_INFO, format
// 32, two items); nothing when it is missing or malformed.
inline std::optional<Info> read_info(Display* display, ::Window client) {
    const Atom atom = XInternAtom(display, "_XEMBED_INFO", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<Info> info;
    if (XGetWindowProperty(display, client, atom, 0, 2, False, atom, &type, &format, &count, &remaining, &data) ==
            Success &&
        type == atom && format == 32 && count == 2 && data) {
        const long* items = reinterpret_cast<const long*>(data);
        info = Info{items[0], items[1]};
    }
    if (data) XFree(data);
    return info;
}

// An _XEMBED client message to the client, sent as embedders send it.
inline void send(Display* display, ::Window client, long message, long detail = 0, long data1 = 0, long data2 = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    XSendEvent(display, client, False, NoEventMask, &event);
    XSync(display, False);
}

} // namespace xembed

class X11Host : public ::testing::Test {
protected:
    static constexpr int kParentX = 100, kParentY = 80;
    static constexpr int kFarX = 1200, kFarY = 1000;   // a screen point far from every window

    void SetUp() override {
        SKIP_WITHOUT_TEST_DISPLAY();
        const char* name = test_display_name();
        setenv("DISPLAY", name, 1);   // the editor opens its own connection to the same server
        host = open_test_display();
        if (!host) GTEST_SKIP() << "Cannot open the test display " << name;
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(host, &event_base, &error_base, &major, &minor))
            GTEST_SKIP() << "The test display has no XTEST extension";
        screen = DefaultScreen(host);
        root_window = RootWindow(host, screen);
        pointer_to_screen(kFarX, kFarY);
    }

    void TearDown() override {
        if (!host) return;
        for (::Window w : parents) XDestroyWindow(host, w);
        XCloseDisplay(host);
    }

    // A mapped top-level window at (x, y) of the screen, as a host's view.
    ::Window make_parent(int x, int y, int w, int h) {
        const ::Window parent =
            XCreateSimpleWindow(host, root_window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0x202020);
        XMapWindow(host, parent);
        XSync(host, False);
        parents.push_back(parent);
        return parent;
    }

    // The host's loop until done() holds: poll on the editor's connection,
    // dispatch what arrives, tick every 16 ms.
    bool pump_until(qor::Window& window, const std::function<bool()>& done, milliseconds patience = kPatience) {
        const auto deadline = Clock::now() + patience;
        auto next_tick = Clock::now();
        while (!done()) {
            const auto now = Clock::now();
            if (now > deadline) return false;
            if (now >= next_tick) {
                window.tick();
                next_tick = now + milliseconds(16);
            }
            pollfd fd{window.event_fd(), POLLIN, 0};
            if (poll(&fd, 1, 4) > 0) window.dispatch_events();
        }
        return true;
    }

    void pointer_to_screen(int x, int y) {
        XTestFakeMotionEvent(host, screen, x, y, CurrentTime);
        XSync(host, False);
    }
    void button(unsigned b, bool down, unsigned long delay_ms = CurrentTime) {
        XTestFakeButtonEvent(host, b, down ? True : False, delay_ms);
        XSync(host, False);
    }
    // Press and release in one go: the server sees them together however
    // slowly this process runs.
    void click(unsigned b, unsigned long delay_ms = CurrentTime, int times = 1) {
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(host, b, True, i == 0 ? delay_ms : CurrentTime);
            XTestFakeButtonEvent(host, b, False, CurrentTime);
        }
        XSync(host, False);
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(host, XKeysymToKeycode(host, sym), down ? True : False, CurrentTime);
        XSync(host, False);
    }

    Display* host = nullptr;
    int screen = 0;
    ::Window root_window = 0;
    std::vector<::Window> parents;
};

} // namespace gui_test
