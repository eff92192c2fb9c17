// The tooltip of the Win32 half: one tracking tooltip of the common
// controls, made on first use and owned by the editor's window.
#include <algorithm>

#include "framework/gui/win32/win32_window.h"

namespace qor::win32 {

static_assert(sizeof(TOOLINFOW) == 72, "the tool description of 64-bit Windows");

void Win32Window::show_tooltip(std::string_view text, Point anchor) {
    if (!hwnd_) return;
    // Texts are one character per byte; the last unit stays the terminator.
    std::fill(std::begin(tooltip_text_), std::end(tooltip_text_), L'\0');
    const std::size_t n = std::min(text.size(), kTooltipUnits - 1);
    for (std::size_t i = 0; i < n; ++i) tooltip_text_[i] = static_cast<unsigned char>(text[i]);

    if (!tooltip_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   module_instance(), nullptr);
        if (!tooltip_) return;
        tool_ = {};
        tool_.cbSize = sizeof(TOOLINFOW);
        tool_.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool_.hwnd = hwnd_;
        tool_.uId = reinterpret_cast<UINT_PTR>(hwnd_);
        tool_.hinst = module_instance();
        tool_.lpszText = tooltip_text_;
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool_));
    }
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool_));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool_));

    // Centred horizontally on the anchor, the top edge on it.
    RECT shown{};
    GetWindowRect(tooltip_, &shown);
    const Point at = to_screen(anchor);
    const int x = at.x - (shown.right - shown.left) / 2;
    SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(x, at.y));
}

void Win32Window::hide_tooltip() {
    if (tooltip_) SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool_));
}

} // namespace qor::win32
