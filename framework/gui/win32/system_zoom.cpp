#include "framework/gui/win32/system_zoom.h"

#include "framework/gui/zoom_sources.h"

namespace qor::win32 {

namespace {

using DpiForWindow = UINT(WINAPI*)(HWND);

// Looked up rather than imported: a plug-in that imports it does not load
// at all on Windows before 10 (version 1607).
DpiForWindow dpi_for_window() {
    static const DpiForWindow found = [] {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        // Through void(*)(), the one cast between function pointer types GCC takes as meant.
        return user32 ? reinterpret_cast<DpiForWindow>(
                            reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    return found;
}

} // namespace

std::optional<Scale> system_zoom(HWND window) {
    if (window) {
        if (const DpiForWindow dpi = dpi_for_window())
            if (const UINT value = dpi(window); value != 0) return zoom_from_dpi(value);   // 0: not a window
    }
    const HDC screen = GetDC(nullptr);
    if (!screen) return std::nullopt;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return zoom_from_dpi(dpi);
}

std::optional<Scale> zoom_of_dpi_change(WPARAM wparam) { return zoom_from_dpi(LOWORD(wparam)); }

} // namespace qor::win32
