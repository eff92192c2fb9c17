#pragma once

// Popups on the test display: finding the editor's override-redirect
// windows, and a user on a thread of its own who picks an entry of a popup
// menu while the thread that opened it waits in the menu's loop.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/gui/menu_entry.h"
#include "framework/gui/menu_face.h"
#include "gui_x11_host.h"

namespace gui_test {

// The viewable override-redirect window of this type on the screen, or 0.
inline ::Window find_popup(Display* display, const char* type_name) {
    const Atom type_property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(display, type_name, False);
    ::Window root_return = 0, parent_return = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || !attributes.override_redirect ||
            attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], type_property, 0, 1, False, XA_ATOM, &type, &format, &items,
                               &remaining, &data) == Success && data && items == 1 &&
            *reinterpret_cast<Atom*>(data) == wanted)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

inline XWindowAttributes geometry(Display* display, ::Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, w, &attributes);
    return attributes;
}

// Drives a popup menu from a thread of its own, as a user would, while the
// test's thread waits in show_at.
class MenuUser {
public:
    explicit MenuUser(std::vector<qor::MenuEntry> entries) : entries_(std::move(entries)) {}
    ~MenuUser() {
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the menu, moves the pointer onto entry (and shows that the
    // menu follows it), then does what act says with the menu's geometry.
    void start(int entry, std::function<void(Display*, const XWindowAttributes&)> act) {
        thread_ = std::thread([this, entry, act = std::move(act)] {
            Display* display = gui_test::open_test_display();
            if (!display) return;
            ::Window menu = 0;
            if (wait_until([&] { return (menu = find_popup(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU")) != 0; })) {
                const XWindowAttributes at = geometry(display, menu);
                const qor::Rect row = qor::menu_face::entry_rect(entries_, at.width, static_cast<std::size_t>(entry));
                XTestFakeMotionEvent(display, DefaultScreen(display), at.x + (row.left + row.right) / 2,
                                     at.y + (row.top + row.bottom) / 2, CurrentTime);
                XSync(display, False);
                // The highlight shows the menu's loop has the pointer.
                highlighted_ = wait_until([&] {
                    const auto shown = gui_test::server_pixels(display, menu, row.left + 1, row.top + 1, 1, 1);
                    return shown.size() == 1 && shown[0] == (qor::menu_face::kHoverFill & 0xFFFFFFu);
                });
                act(display, at);
            }
            XCloseDisplay(display);
        });
    }
    bool highlighted() const { return highlighted_; }

private:
    std::vector<qor::MenuEntry> entries_;
    std::thread thread_;
    std::atomic<bool> highlighted_{false};
};

} // namespace gui_test
