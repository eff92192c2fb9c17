#pragma once

// Finding the editor's popups on an X display from outside the editor, as
// the pictures, benchmarks and tests that answer them do: the toolkit draws
// tooltips and menus as override-redirect windows that name their type.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tool_x11 {

// The viewable override-redirect child of the root window whose
// _NET_WM_WINDOW_TYPE is type_name, or 0.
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

inline ::Window find_menu(Display* display) { return find_popup(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU"); }

} // namespace tool_x11
