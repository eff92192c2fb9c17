/*
 * Asks for the desktop's zoom over a short-lived X connection of its own; without a display there
 * is none.
 */
#include "framework/gui/desktop_zoom.h"

#include <X11/Xlib.h>

#include "framework/gui/x11/system_zoom.h"

namespace qor {

std::optional<Scale> desktop_zoom() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const std::optional<Scale> zoom = x11::system_zoom(display, DefaultScreen(display));
    XCloseDisplay(display);
    return zoom;
}

} // namespace qor
