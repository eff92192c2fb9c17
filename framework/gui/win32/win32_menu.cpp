// The popup menus of the Win32 half: native menus, built for each showing
// from the entries and run by the system's modal menu loop, which answers
// before run_menu returns.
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
        item.fMask = MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
        item.fType = MFT_RADIOCHECK;
        item.fState = entry.checked ? MFS_CHECKED : MFS_UNCHECKED;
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

void Win32Window::run_menu(std::span<const MenuEntry> entries, Point at, const void* owner, MenuChoice done) {
    // The system tracks one menu at a time; one asked for from inside its
    // loop is dismissed.
    HMENU menu = hwnd_ && !entries.empty() && !menu_owner_ ? build_popup_menu(entries) : nullptr;
    if (!menu) {
        if (done) done(0);
        return;
    }
    const Point screen = to_screen(at);
    const std::weak_ptr<char> alive = alive_;
    menu_owner_ = owner;
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    // The loop dispatches the window's messages: the window, or its owner's
    // menu, may be gone by now.
    if (alive.expired()) return;
    const bool answered = menu_owner_ == owner && hwnd_;
    menu_owner_ = nullptr;
    if (answered && done) done(chosen);
}

void Win32Window::cancel_menu(const void* owner) {
    if (!menu_owner_ || menu_owner_ != owner) return;
    menu_owner_ = nullptr;
    EndMenu();
}

} // namespace qor::win32
