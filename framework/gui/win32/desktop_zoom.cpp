/*
 * With no window to ask, the zoom comes from the screen's LOGPIXELSX.
 */
#include "framework/gui/desktop_zoom.h"

#include "framework/gui/win32/system_zoom.h"

namespace qor {

std::optional<Scale> desktop_zoom() { return win32::system_zoom(nullptr); }

} // namespace qor
