// The desktop's zoom on Windows, under Wine or Windows: a window's dpi, the
// screen's when there is no window, and what WM_DPICHANGED announces.
#include <gtest/gtest.h>

#include <optional>

#include "framework/gui/win32/system_zoom.h"
#include "framework/gui/win32/win32_window.h"

namespace {

std::optional<std::int32_t> percent_of(std::optional<qor::Scale> zoom) {
    return zoom ? std::optional(zoom->percent()) : std::nullopt;
}

HWND make_window(HWND parent) {
    return CreateWindowExW(0, L"STATIC", L"", parent ? WS_CHILD : WS_POPUP, 0, 0, 100, 100, parent, nullptr,
                           qor::win32::module_instance(), nullptr);
}

TEST(Win32SystemZoom, AWindowItsParentAndTheScreenGiveTheSameZoom) {
    // The test prefix is Wine's default of 96 dpi, and this program is not
    // dpi-aware: Windows gives it 96 whatever the monitor.
    const HWND parent = make_window(nullptr);
    const HWND child = make_window(parent);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(percent_of(qor::win32::system_zoom(child)), 100);
    EXPECT_EQ(percent_of(qor::win32::system_zoom(parent)), 100);
    EXPECT_EQ(percent_of(qor::win32::system_zoom(nullptr)), 100) << "the screen's";
    DestroyWindow(parent);
    EXPECT_EQ(percent_of(qor::win32::system_zoom(child)), 100) << "a window that is gone falls back to the screen";
}

TEST(Win32SystemZoom, ADpiChangeAnnouncesTheNearestStep) {
    const struct { WORD dpi; std::optional<std::int32_t> expected; } cases[] = {
        {96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {240, 250}, {288, 300}, {384, 300},
        {0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(percent_of(qor::win32::zoom_of_dpi_change(MAKEWPARAM(c.dpi, c.dpi))), c.expected);
    }
}

} // namespace
