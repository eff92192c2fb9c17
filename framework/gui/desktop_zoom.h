#pragma once

#include <optional>

#include "framework/gui/scale.h"

namespace qor {

// The desktop's zoom before any window of the editor exists (a host asks
// for the editor's size first): on X11 a short connection of its own to the
// default display reads Xft.dpi; on Windows the screen's dpi. Nothing when
// the desktop says nothing plausible or there is no display. GUI thread.
std::optional<Scale> desktop_zoom();

} // namespace qor
