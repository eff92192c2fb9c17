// The popup menus of the Win32 half: native menus, built for each showing
// from the entries and run by the system's modal menu loop.
#include <cstdio>

#include "framework/gui/win32/win32_window.h"

namespace qor::win32 {

namespace {

constexpr int kMaxNameUnits = 256;   // terminator included

static_assert(sizeof(MENUITEMINFOW) == 80, "the menu item description of 64-bit Windows");

void insert_entry(HMENU menu, UINT position, const MenuEntry& entry) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof(MENUITEMINFOW);
    wchar_t name[kMaxNameUnits] = {};
    if (entry.separator) {
        item.fMask = MIIM_FTYPE;
        item.fType = MFT_SEPARATOR;
    } else {
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, entry.name.c_str(), -1, name, kMaxNameUnits) == 0) {
            // The entry keeps its place, without a name.
            std::fputs("Error converting string\n", stderr);
            name[0] = L'\0';
        }
        item.fMask = MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_FTYPE;
        item.fType = MFT_RADIOCHECK;
        item.wID = position + 1;
        item.dwItemData = 0;
        item.dwTypeData = name;
    }
    InsertMenuItemW(menu, position, TRUE, &item);
}

} // namespace

HMENU build_popup_menu(std::span<const MenuEntry> entries) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) insert_entry(menu, static_cast<UINT>(i), entries[i]);
    return menu;
}

int Win32Window::run_menu(std::span<const MenuEntry> entries, Point at) {
    if (!hwnd_ || entries.empty()) return 0;
    HMENU menu = build_popup_menu(entries);
    if (!menu) return 0;
    const Point screen = to_screen(at);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    return chosen;
}

} // namespace qor::win32
