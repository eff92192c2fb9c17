#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "framework/gui/canvas.h"
#include "framework/gui/menu_entry.h"

namespace qor {

class Window;

// The platform half of a qor::Window: a child window inside the host's, of
// the window's device size, which shows the window's pixel buffer and
// reports the mouse to it (mapped to layout pixels), plus the platform's
// tooltip and popup menu drawn at the window's zoom. Positions it is given
// and gives are device pixels of the window unless said otherwise. Everything runs on the thread
// that opened it. Each platform has one implementation (framework/gui/x11/
// here), made by make_native_window.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // The window's frame buffer of size.width x size.height device pixels,
    // made with the window and again on each zoom change, kept until the
    // next call or until this object goes (X11 puts it where the server can
    // read it directly). An open native window is resized to it and shows
    // it from then on. Throws std::bad_alloc when there is no memory for it;
    // the previous buffer then stays.
    virtual std::span<std::uint32_t> allocate_pixels(Size size) = 0;

    // parent is the host's window: an X11 window id or an HWND. False when
    // the native window could not be made; nothing is then left open.
    virtual bool open(std::uintptr_t parent) = 0;
    // Harmless when not open, and in any order with the host's own windows.
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual std::uintptr_t handle() const = 0;

    // Keep moves and the release coming while the pointer is outside.
    virtual void capture_pointer() = 0;
    virtual void release_pointer() = 0;
    // Ask for one notification when the pointer leaves the window (Win32
    // TrackMouseEvent); platforms that always report it do nothing.
    virtual void track_leave() = 0;

    // Device pixels of the window to screen pixels.
    virtual Point to_screen(Point window_point) const = 0;

    // The single tooltip, showing text (one character per byte) centred
    // horizontally on anchor (device pixels) with its top edge there.
    virtual void show_tooltip(std::string_view text, Point anchor) = 0;
    virtual void hide_tooltip() = 0;

    // What a menu's user chose: the entry's position + 1, or 0 when dismissed.
    // May be empty.
    using MenuChoice = std::function<void(int chosen)>;
    // Shows a popup menu of the entries (copied) at a point in device pixels
    // and hands the choice to done: later, from dispatch_events, where the
    // host's loop drives the window (X11); before returning where the
    // system runs a menu loop of its own (Win32). One menu is open at a
    // time: a menu still open is dismissed first. A menu the window cannot
    // show is dismissed at once; one still open when the window closes goes
    // without calling back. owner names the menu for cancel_menu.
    virtual void run_menu(std::span<const MenuEntry> entries, Point at, const void* owner, MenuChoice done) = 0;
    // Closes owner's menu, if it is the one open, without calling it back.
    virtual void cancel_menu(const void* owner) = 0;

    // For hosts that run the loop (X11): the connection's file descriptor
    // (-1 when closed), a call that handles the events that have arrived
    // (no more than were there when it began, so that a stream of events
    // cannot hold the host's thread), and the 16 ms tick that shows what was
    // invalidated. Either may find the window destroyed by what a control
    // did in it, and then returns at once. A platform with its own
    // message loop and timer gives -1 and does nothing in the two calls.
    virtual int event_fd() const = 0;
    virtual void dispatch_events() = 0;
    virtual void tick() = 0;
};

std::unique_ptr<NativeWindow> make_native_window(Window& window);

} // namespace qor
