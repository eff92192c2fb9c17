#pragma once

#include <cmath>
#include <optional>

#include "framework/gui/scale.h"

// Where the editor's zoom comes from, and which source wins. Every source
// is a percentage on its own terms (a host's factor, a desktop's dpi, the
// user's menu choice) that lands on the nearest supported step; a value
// that cannot be a zoom (not a number, zero, negative, or beyond ten times
// the normal size, which no display needs and only a broken setting gives)
// counts as no value, so the next source decides. Plain arithmetic, any
// thread.
namespace qor {

inline constexpr double kMostPlausibleZoomPercent = 1000;
inline constexpr double kNormalDpi = 96;   // 100 % on X11 (Xft.dpi) and Windows alike

// The supported step nearest to a zoom in percent, or nothing for a value
// that cannot be a zoom.
inline std::optional<Scale> zoom_from_percent(double percent) {
    if (!std::isfinite(percent) || percent <= 0 || percent > kMostPlausibleZoomPercent) return std::nullopt;
    return Scale::nearest(percent);
}
// A host's content scale (1.0 is 100 %).
inline std::optional<Scale> zoom_from_factor(double factor) { return zoom_from_percent(factor * 100); }
// A desktop's font resolution (96 dpi is 100 %).
inline std::optional<Scale> zoom_from_dpi(double dpi) { return zoom_from_percent(dpi * 100 / kNormalDpi); }

// The three sources, most binding first: what the user chose in the
// editor's zoom menu (remembered for new instances), what the host asked
// for, what the desktop is set to. The editor keeps one and chooses again
// whenever a source changes (a host's late set_scale, a window moved to a
// screen of another dpi).
struct ZoomSources {
    std::optional<Scale> user;
    std::optional<Scale> host;
    std::optional<Scale> system;
};

// The first source that has a value; 100 % when none has.
constexpr Scale choose_zoom(const ZoomSources& sources) {
    if (sources.user) return *sources.user;
    if (sources.host) return *sources.host;
    if (sources.system) return *sources.system;
    return Scale();
}

} // namespace qor
