#include "framework/gui/win32/win32_window.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "framework/gui/win32/system_zoom.h"
#include "framework/gui/window.h"

namespace qor {

std::unique_ptr<NativeWindow> make_native_window(Window& window) {
    return std::make_unique<win32::Win32Window>(window);
}

} // namespace qor

namespace qor::win32 {

namespace {

// Windows 8.1 and 10 (1703) messages, named here as the SDK's headers name
// them only for those versions.
constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// The window class is registered while any window of it is open: a DLL
// that is unloaded must not leave a class behind pointing into it.
std::mutex class_mutex;
int class_users = 0;

// Sign extension matters: coordinates are negative when a captured pointer is left of or above the
// window, or on a monitor placed there.
std::int32_t low_word(LPARAM value) { return static_cast<std::int16_t>(LOWORD(value)); }
std::int32_t high_word(LPARAM value) { return static_cast<std::int16_t>(HIWORD(value)); }

MouseFlags modifiers(WPARAM key_state) {
    return {false, false, (key_state & MK_SHIFT) != 0, (key_state & MK_CONTROL) != 0};
}

MouseFlags with_button(WPARAM key_state, bool left) {
    MouseFlags flags = modifiers(key_state);
    (left ? flags.left : flags.right) = true;
    return flags;
}

} // namespace

HINSTANCE module_instance() {
    HMODULE module = nullptr;
    // Looking the module up by an address inside it yields this library even when another
    // executable loaded it. The reference count stays unchanged, so there is nothing to release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&module_instance), &module);
    return module;
}

int Win32Window::open_count() {
    std::lock_guard lock(class_mutex);
    return class_users;
}

Win32Window::Win32Window(qor::Window& window) : window_(window) {
    BITMAPINFOHEADER& header = bitmap_info_.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    // The tooltip's window class.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
}

Win32Window::~Win32Window() {
    close();
}

std::span<std::uint32_t> Win32Window::allocate_pixels(Size size) {
    // The new buffer before the old one goes: without memory the old one stays.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(size.width, 0)) * std::max(size.height, 0));
    pixels_.swap(pixels);
    BITMAPINFOHEADER& header = bitmap_info_.bmiHeader;
    header.biWidth = static_cast<LONG>(size.width);
    header.biHeight = -static_cast<LONG>(size.height);   // rows top first
    if (hwnd_) SetWindowPos(hwnd_, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return pixels_;
}

Point Win32Window::to_layout(std::int32_t x, std::int32_t y) const {
    return window_.scale().to_layout(Point{x, y});
}

bool Win32Window::open(std::uintptr_t parent) {
    close();
    const HINSTANCE instance = module_instance();
    {
        std::lock_guard lock(class_mutex);
        if (++class_users == 1) {
            WNDCLASSW window_class{};
            window_class.style = CS_DBLCLKS;
            window_class.lpfnWndProc = window_procedure;
            window_class.hInstance = instance;
            window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // IDC_ARROW, whose macro is the narrow one here
            window_class.lpszClassName = kClassName;
            RegisterClassW(&window_class);
        }
    }
    const Size device = window_.device_size();
    hwnd_ = CreateWindowExW(0, kClassName, kTitle, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                            device.width, device.height,
                            reinterpret_cast<HWND>(parent), nullptr, instance, nullptr);
    if (!hwnd_) {
        std::lock_guard lock(class_mutex);
        if (--class_users == 0) UnregisterClassW(kClassName, instance);
        return false;
    }
    counted_ = true;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(hwnd_, kTimerId, kTimerPeriodMs, nullptr);
    return true;
}

void Win32Window::close() {
    // Tests counted_ rather than hwnd_: when the parent has already destroyed the window, hwnd_ is
    // null but the class use must still be given back. It also makes a second close harmless.
    if (!counted_) return;
    // Destroying the window ends its timer and takes the tooltip along.
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    tooltip_ = nullptr;
    counted_ = false;
    std::lock_guard lock(class_mutex);
    // This has to follow DestroyWindow, because Windows refuses to unregister a class that still
    // has windows.
    if (--class_users == 0) UnregisterClassW(kClassName, module_instance());
}

void Win32Window::capture_pointer() {
    if (hwnd_) SetCapture(hwnd_);
}

void Win32Window::release_pointer() {
    if (hwnd_) ReleaseCapture();
}

void Win32Window::track_leave() {
    if (!hwnd_) return;
    // Windows reports one leave per request, so tracking has to be asked for again after each
    // WM_MOUSELEAVE.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
    TrackMouseEvent(&track);
}

Point Win32Window::to_screen(Point p) const {
    POINT point{p.x, p.y};
    // Without a window the point comes back unconverted.
    if (hwnd_) ClientToScreen(hwnd_, &point);
    return {point.x, point.y};
}

LRESULT CALLBACK Win32Window::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Null before open has stored the pointer and again once WM_NCDESTROY has cleared it.
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // Gone, by close or with the host's window: nothing more reaches the
        // object, and close does not destroy it again. The tooltip goes too:
        // Windows gives a popup the top-level window as its owner, which may
        // well outlive this one.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (self->tooltip_) DestroyWindow(self->tooltip_);
        self->hwnd_ = nullptr;
        self->tooltip_ = nullptr;
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return self->handle_message(message, wparam, lparam);
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // Client positions are device pixels; the window routes layout ones.
    const Point p = to_layout(low_word(lparam), high_word(lparam));
    const std::int32_t x = p.x, y = p.y;
    switch (message) {
    case WM_PAINT:
        paint_update_rect();
        return 0;
    case WM_TIMER:
        window_.tick();
        flush_dirty();
        return 0;
    case WM_MOUSEMOVE:
        window_.mouse_move(x, y, modifiers(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        window_.mouse_down(x, y, with_button(wparam, message == WM_LBUTTONDOWN));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        window_.mouse_up(x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        window_.double_click(x, y, with_button(wparam, message == WM_LBUTTONDBLCLK));
        return 0;
    case WM_MOUSEWHEEL:
        wheel(wparam, lparam);
        return 0;
    case WM_MOUSELEAVE:
        // Ignored while a control holds the capture: it still gets everything.
        window_.pointer_left();
        return 0;
    case kDpiChanged:   // a top-level window: the new dpi comes with it
        if (const std::optional<Scale> zoom = zoom_of_dpi_change(wparam)) window_.desktop_zoom_changed(*zoom);
        return 0;
    case kDpiChangedAfterParent:   // a child, after its host's window moved
        if (const std::optional<Scale> zoom = system_zoom(hwnd_)) window_.desktop_zoom_changed(*zoom);
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wparam, lparam);
    }
}

void Win32Window::paint_update_rect() {
    RECT update{};
    GetUpdateRect(hwnd_, &update, FALSE);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd_, &paint);
    if (update.right > update.left && update.bottom > update.top) {
        // The layout area over the damaged device pixels.
        window_.paint(window_.scale().covering_layout({update.left, update.top, update.right, update.bottom}));
        const int height = -static_cast<int>(bitmap_info_.bmiHeader.biHeight);
        SetDIBitsToDevice(dc, update.left, update.top, static_cast<DWORD>(update.right - update.left),
                          static_cast<DWORD>(update.bottom - update.top), update.left, height - update.bottom, 0,
                          static_cast<UINT>(height), pixels_.data(), &bitmap_info_, DIB_RGB_COLORS);
    }
    EndPaint(hwnd_, &paint);
}

void Win32Window::flush_dirty() {
    const Rect dirty = window_.scale().to_device(window_.take_dirty());
    if (dirty.empty()) return;
    const RECT area{dirty.left, dirty.top, dirty.right, dirty.bottom};
    InvalidateRect(hwnd_, &area, FALSE);
}

void Win32Window::wheel(WPARAM wparam, LPARAM lparam) {
    // The wheel's position is on the screen.
    RECT screen{};
    GetWindowRect(hwnd_, &screen);
    const Point p = to_layout(low_word(lparam) - screen.left, high_word(lparam) - screen.top);
    window_.wheel(p.x, p.y, static_cast<std::int16_t>(HIWORD(wparam)), LOWORD(wparam));
}

} // namespace qor::win32
