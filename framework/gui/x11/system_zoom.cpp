#include "framework/gui/x11/system_zoom.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include "framework/gui/x11/error_trap.h"
#include "framework/gui/x11/xsettings.h"
#include "framework/gui/zoom_sources.h"

namespace qor::x11 {

namespace {

// Both properties are a few kilobytes; a megabyte is far beyond either.
constexpr long kMostPropertyUnits = 0x40000;   // in 32-bit units

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of a window's property in format 8, cut after its last whole
// line when the server held more than was asked for. Empty when the window
// or the property is missing.
std::string property_bytes(Display* display, ::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, window, property, 0, kMostPropertyUnits, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 8) {
        bytes.assign(reinterpret_cast<const char*>(data), count);
        if (remaining > 0) bytes.erase(bytes.rfind('\n') + 1);
    }
    if (data) XFree(data);
    return bytes;
}

std::optional<Scale> xsettings_zoom(Display* display, int screen) {
    char name[32];
    std::snprintf(name, sizeof name, "_XSETTINGS_S%d", screen);
    // Atoms that do not exist yet mean no settings manager ever ran.
    const Atom selection = XInternAtom(display, name, True);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", True);
    if (selection == None || property == None) return std::nullopt;
    const ::Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) return std::nullopt;
    const std::string bytes = property_bytes(display, owner, property);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Managers set -1 for "not set".
    const std::optional<std::int32_t> dpi = xsettings_integer(data, "Xft/DPI");
    return dpi ? zoom_from_dpi(*dpi / 1024.0) : std::nullopt;
}

} // namespace

std::optional<double> xft_dpi_resource(std::string_view resources) {
    XrmInitialize();
    const std::string text(resources);   // Xrm reads up to a terminating NUL
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    if (!database) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    std::string_view found;
    const bool present = XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr;
    if (present) found = std::string_view(value.addr, value.size > 0 ? value.size - 1 : 0);   // without its NUL
    std::optional<double> dpi;
    while (!found.empty() && blank(found.front())) found.remove_prefix(1);
    while (!found.empty() && blank(found.back())) found.remove_suffix(1);
    // from_chars would take a sign, and fixed keeps exponents and hex out.
    if (!found.empty() && found.front() >= '0' && found.front() <= '9') {
        double parsed = 0;
        const auto [end, error] =
            std::from_chars(found.data(), found.data() + found.size(), parsed, std::chars_format::fixed);
        if (error == std::errc() && end == found.data() + found.size()) dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

std::optional<Scale> system_zoom(Display* display, int screen) {
    if (!display) return std::nullopt;
    ErrorLog errors;
    watch_errors(display, &errors);
    std::optional<Scale> zoom = xsettings_zoom(display, screen);
    if (!zoom) {
        // Xlib keeps the resources of screen 0's root window for the whole display.
        const std::string resources = property_bytes(display, RootWindow(display, 0), XA_RESOURCE_MANAGER);
        if (const std::optional<double> dpi = xft_dpi_resource(resources)) zoom = zoom_from_dpi(*dpi);
    }
    unwatch_errors(display, &errors);
    return zoom;
}

} // namespace qor::x11
