#pragma once

// Popups on the test display: finding the editor's override-redirect
// windows, and a user who answers a popup menu while the host's loop turns.

#include <functional>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/gui/menu_entry.h"
#include "framework/gui/menu_face.h"
#include "framework/gui/scale.h"
#include "framework/gui/x11/error_trap.h"
#include "gui_x11_host.h"
#include "tools/hosts/x11_popup_lookup.h"

namespace gui_test {

using tool_x11::find_popup;
using tool_x11::find_menu;

inline XWindowAttributes geometry(Display* display, ::Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, w, &attributes);
    return attributes;
}

// Whether another client holds the pointer, asked without taking it: the
// server answers a grab request with AlreadyGrabbed before it looks at the
// time, and one dated before the last grab fails (GrabInvalidTime) when the
// pointer is free.
inline bool pointer_held_elsewhere(Display* display) {
    const int status =
        XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None, None, 1);
    if (status == GrabSuccess) XUngrabPointer(display, CurrentTime);   // nobody grabbed since the server started
    return status == AlreadyGrabbed;
}

// The host's loop, turned until done() holds or the patience runs out (false then).
using Pump = std::function<bool(const std::function<bool()>& done)>;

// A user at a popup menu, on a connection of their own. The menu is
// answered through the editor's dispatch, so every wait turns the host's
// loop, and every step waits for what it needs: the menu on the screen and
// holding the pointer before anything is done to it (a click could reach
// the editor instead), the entry highlighted before it is chosen.
class MenuUser {
public:
    // scale: the zoom of the window that shows the menu.
    MenuUser(std::vector<qor::MenuEntry> entries, Pump pump, qor::Scale scale = {})
        : entries_(std::move(entries)), pump_(std::move(pump)), scale_(scale), display_(open_test_display()) {
        // The menu may go while it is looked at.
        if (display_) qor::x11::watch_errors(display_, &errors_);
    }
    ~MenuUser() {
        if (!display_) return;
        XCloseDisplay(display_);
        qor::x11::unwatch_errors(display_, &errors_);
    }
    MenuUser(const MenuUser&) = delete;
    MenuUser& operator=(const MenuUser&) = delete;

    // Waits for the menu to be shown and to hold the pointer, and notes its geometry.
    ::testing::AssertionResult sees_menu() {
        if (!display_) return ::testing::AssertionFailure() << "cannot open the test display";
        if (!pump_([&] { return (menu_ = find_menu(display_)) != 0; }))
            return ::testing::AssertionFailure() << "the menu never showed";
        if (!pump_([&] { return pointer_held_elsewhere(display_); }))
            return ::testing::AssertionFailure() << "the menu never took the pointer";
        at_ = geometry(display_, menu_);
        return ::testing::AssertionSuccess();
    }
    // Moves onto an entry and waits until the menu highlights it.
    ::testing::AssertionResult points_at(int entry) {
        const qor::Rect row = scale_.to_device(
            qor::menu_face::entry_rect(entries_, scale_.to_layout(at_.width), static_cast<std::size_t>(entry)));
        XTestFakeMotionEvent(display_, DefaultScreen(display_), at_.x + (row.left + row.right) / 2,
                             at_.y + (row.top + row.bottom) / 2, CurrentTime);
        XSync(display_, False);
        if (!pump_([&] {
                const auto shown = server_pixels(display_, menu_, row.left + 1, row.top + 1, 1, 1);
                return shown.size() == 1 && shown[0] == (qor::menu_face::kHoverFill & 0xFFFFFFu);
            }))
            return ::testing::AssertionFailure() << "entry " << entry << " was never highlighted";
        return ::testing::AssertionSuccess();
    }
    void click() {
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
        XSync(display_, False);
    }
    void click_at(int x, int y) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        click();
    }
    void press(KeySym key) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
        XSync(display_, False);
    }
    // Waits until the menu is off the screen.
    ::testing::AssertionResult sees_it_gone() {
        if (!pump_([&] { return find_menu(display_) == 0; }))
            return ::testing::AssertionFailure() << "the menu stayed on the screen";
        return ::testing::AssertionSuccess();
    }

    Display* display() const { return display_; }
    ::Window menu() const { return menu_; }
    // The menu's place on the screen, as it was when it showed.
    const XWindowAttributes& where() const { return at_; }

private:
    std::vector<qor::MenuEntry> entries_;
    Pump pump_;
    qor::Scale scale_;
    Display* display_;
    qor::x11::ErrorLog errors_;
    ::Window menu_ = 0;
    XWindowAttributes at_{};
};

// What a menu's callback was given, in order.
struct Answers {
    std::vector<int> ids;
    std::function<void(int)> record() {
        return [this](int id) { ids.push_back(id); };
    }
};

} // namespace gui_test
