#pragma once

#include <optional>
#include <string_view>

#include <X11/Xlib.h>

#include "framework/gui/scale.h"

// The desktop's zoom on X11, as the font resolution it gives X clients:
// Xft/DPI from the XSETTINGS manager (GNOME, Xfce, KDE's bridge), in
// 1024ths of a dpi, or else the Xft.dpi resource that xrdb put on the root
// window (every other desktop); 96 dpi is 100 %.
namespace qor::x11 {

// The dpi the Xft.dpi resource gives in a resource database text (the
// RESOURCE_MANAGER property), matched as Xlib matches resources, so a
// "*dpi" line counts and "Xft.dpiX" does not. Nothing when the text holds
// no such resource or its value is not a plain decimal number (digits, an
// optional fraction, blanks around it).
std::optional<double> xft_dpi_resource(std::string_view resources);

// Reads the two sources from the server, the settings manager first. A few
// round trips and no waiting for events: call it on the GUI thread when an
// editor opens. Errors (a settings manager that goes away meanwhile) are
// caught and count as no value. Nothing when neither source holds a
// plausible resolution (zoom_sources.h).
std::optional<Scale> system_zoom(Display* display, int screen);

} // namespace qor::x11
