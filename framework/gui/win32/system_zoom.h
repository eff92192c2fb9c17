#pragma once

// The desktop's zoom on Windows: the dpi of the monitor a window is on, as
// Windows gives it to that window (96 dpi is 100 %). Only the Win32
// sources and tests include this header, as <windows.h> and its macros
// reach everything that does.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>

#include "framework/gui/scale.h"

namespace qor::win32 {

// The zoom for window (the editor's, or the host's parent before the
// editor's exists): GetDpiForWindow where Windows has it (10, version 1607
// on), else the screen's LOGPIXELSX. A window in a host that is not
// dpi-aware gets 96, and Windows stretches it. Nothing when neither gives
// a plausible resolution (zoom_sources.h). GUI thread; no waiting.
std::optional<Scale> system_zoom(HWND window);

// The zoom WM_DPICHANGED announces: its wParam holds the new dpi in both
// words (the x dpi low, the y dpi high; Windows keeps them equal).
std::optional<Scale> zoom_of_dpi_change(WPARAM wparam);

} // namespace qor::win32
