#pragma once

// The Win32 half of qor::Window. Only the Win32 sources and tests include
// this header, as <windows.h> and its macros reach everything that does.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/gui/native_window.h"

namespace qor::win32 {

// The instance handle of the module this code is linked into: the plug-in
// DLL inside a host, the program itself in a test.
HINSTANCE module_instance();

// A child window of the host's window. Windows runs the message loop and
// the 16 ms timer, so the host drives nothing: WM_TIMER turns the dirty
// rectangle into a paint, WM_PAINT copies the buffer to the screen. The
// tooltip is a tracking tooltip of the common controls; menus are native
// popup menus.
class Win32Window final : public NativeWindow {
public:
    static constexpr const wchar_t* kClassName = L"QorPluginWndClass";
    static constexpr const wchar_t* kTitle = L"QorPluginEditorWindow";
    static constexpr UINT_PTR kTimerId = 123;
    static constexpr UINT kTimerPeriodMs = 16;
    static constexpr std::size_t kTooltipUnits = 64;   // the tooltip's text buffer, terminator included

    explicit Win32Window(qor::Window& window);
    ~Win32Window() override;

    std::span<std::uint32_t> allocate_pixels(Size size) override;

    bool open(std::uintptr_t parent) override;
    void close() override;
    bool is_open() const override { return hwnd_ != nullptr; }
    std::uintptr_t handle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

    void capture_pointer() override;
    void release_pointer() override;
    void track_leave() override;
    Point to_screen(Point window_point) const override;

    void show_tooltip(std::string_view text, Point anchor) override;
    void hide_tooltip() override;
    void run_menu(std::span<const MenuEntry> entries, Point at, const void* owner, MenuChoice done) override;
    void cancel_menu(const void* owner) override;

    // Windows has its own message loop and timer.
    int event_fd() const override { return -1; }
    void dispatch_events() override {}
    void tick() override {}

    HWND tooltip_handle() const { return tooltip_; }
    const BITMAPINFO& bitmap_info() const { return bitmap_info_; }
    // What WM_PAINT shows, row by row as bitmap_info describes it.
    const std::vector<std::uint32_t>& shown_pixels() const { return pixels_; }
    // The window of this class behind an HWND, or null.
    static const Win32Window* of(HWND hwnd) {
        return reinterpret_cast<const Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }

    // Windows of this class open in the process.
    static int open_count();

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void paint_update_rect();
    void flush_dirty();
    void wheel(WPARAM wparam, LPARAM lparam);
    // A device position of the client area in the window's layout pixels.
    Point to_layout(std::int32_t x, std::int32_t y) const;

    qor::Window& window_;
    std::vector<std::uint32_t> pixels_;   // device pixels, described by bitmap_info_
    BITMAPINFO bitmap_info_{};
    HWND hwnd_ = nullptr;   // null again once the window is gone
    bool counted_ = false;  // holds a use of the window class

    HWND tooltip_ = nullptr;
    TOOLINFOW tool_{};
    wchar_t tooltip_text_[kTooltipUnits] = {};

    const void* menu_owner_ = nullptr;   // whose menu the system's loop runs, until cancelled
    // Expires with this object: the menu's loop learns through it whether
    // what ran meanwhile destroyed the window.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// A native popup menu of the entries: ids are positions + 1, separators
// included, every name a radio-check item without a check mark. The caller
// destroys it.
HMENU build_popup_menu(std::span<const MenuEntry> entries);

} // namespace qor::win32
