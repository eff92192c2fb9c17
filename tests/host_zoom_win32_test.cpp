// The hosts' zoom calls on Windows (Wine or Windows): a CLAP host at 150 %
// sizes and opens the editor of a plug-in that keeps the zoom contract
// (zoom_probe_plugin.h) in its window, which is then of the 150 % size and
// painted; a VST3 host's content scale and odd sizes snap the same way.
#include <gtest/gtest.h>

#include <chrono>

#include <clap/ext/gui.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "framework/gui/win32/win32_window.h"
#include "framework/vst3/vst3_plugin.h"
#include "tools/hosts/clap_host.h"
#include "zoom_probe_plugin.h"

namespace {

// Drives one probe editor through two plug-in interfaces, CLAP and VST3, and checks the sizes that
// come back. Each test first clears the static remembered, then sets a scale of 1.5 and reads the
// size while the editor still has no window. Only then does the editor go into the one host window
// that both tests share, where it is found as that window's child. A smaller size follows, and the
// child's client area shows which step was taken. Each test has to take its editor out again, or a
// later one could find the wrong child.
const char* kFeatures[] = {"instrument", nullptr};
constexpr clap_plugin_descriptor_t kDescriptor{{1, 1, 8}, "test.zoom-probe", "Zoom probe", "", "", "", "", "", "", kFeatures};
using ClapEntry = qor::clap::PluginEntry<qor::clap::PluginWithEditor<zoom_probe::Core>, &kDescriptor>;
using Vst3Adapter = qor::vst3::PluginWithEditor<zoom_probe::Core>;

constexpr int kWidth150 = 1569, kHeight150 = 1011;

HWND host_window() {
    // The lambda runs once, at the first call, so the class is registered once and later calls
    // return the same window. Its 1700 x 1100 leave room for the 1569 x 1011 editor.
    static const HWND host = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = qor::win32::module_instance();
        c.lpszClassName = L"HostZoomTestHost";
        RegisterClassW(&c);
        return CreateWindowExW(0, c.lpszClassName, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1700, 1100,
                               nullptr, nullptr, c.hInstance, nullptr);
    }();
    return host;
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

COLORREF shown_pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

TEST(HostZoomWin32, AClapHostAt150PercentOpensAPaintedEditorOfThatSize) {
    zoom_probe::Editor::remembered.reset();
    morvane_tool::HostedPlugin hosted{ClapEntry::factory, "zoom probe"};
    const clap_plugin_t* plugin = &hosted.plugin();
    const clap_plugin_gui_t* gui = hosted.gui();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE(gui->set_scale(plugin, 1.5));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, static_cast<std::uint32_t>(kWidth150));
    EXPECT_EQ(h, static_cast<std::uint32_t>(kHeight150));
    // adjust_size reads the wish from these two variables and writes its answer back into them:
    // 1600 x 1050 has room for 1569 x 1011, so the size already set comes back.
    std::uint32_t aw = 1600, ah = 1050;
    ASSERT_TRUE(gui->adjust_size(plugin, &aw, &ah));
    EXPECT_EQ(aw, w);
    EXPECT_EQ(ah, h);

    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = host_window();
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    const HWND editor = GetWindow(host_window(), GW_CHILD);
    ASSERT_NE(editor, nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, kWidth150);
    EXPECT_EQ(client.bottom - client.top, kHeight150);

    // The window's own timer paints the buffer, which WM_PAINT shows: its
    // last pixel, beyond the 100 % size, is painted too. The screen is read
    // only near the corner: what Wine shows far out depends on its screen.
    const std::uint32_t colour = zoom_probe::colour_of(0.0f);
    // colour has red in bits 16 to 23, a COLORREF has it in the lowest byte, so the bytes change
    // places: 0x102030 becomes 0x302010.
    const COLORREF wanted = RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    const qor::win32::Win32Window* native = qor::win32::Win32Window::of(editor);
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->shown_pixels().size(), static_cast<std::size_t>(kWidth150) * kHeight150);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Goes on until both places show the colour or time runs out. The top byte of the buffer's
    // pixel is forced to 0xFF, so what it held there does not count.
    while ((shown_pixel(editor, 3, 3) != wanted || (native->shown_pixels().back() | 0xFF000000u) != colour) &&
           std::chrono::steady_clock::now() < deadline) {
        // Sending the message calls the window procedure at once, without waiting for the real
        // timer; UpdateWindow then has a pending WM_PAINT handled right away.
        SendMessageW(editor, WM_TIMER, qor::win32::Win32Window::kTimerId, 0);
        pump();
        UpdateWindow(editor);
    }
    EXPECT_EQ(native->shown_pixels().back() | 0xFF000000u, colour) << "the editor never painted at 150 %";
    EXPECT_EQ(shown_pixel(editor, 3, 3), wanted);

    // The answer is false, yet the window does change: 1300 is short of the 1308 wide step seen in
    // the VST3 test, so the width falls to 1046.
    EXPECT_FALSE(gui->set_size(plugin, 1300, 900)) << "snapped to 100 %";
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, 1046);
    gui->destroy(plugin);
    EXPECT_EQ(GetWindow(host_window(), GW_CHILD), nullptr);
}

TEST(HostZoomWin32, AVst3HostsContentScaleAndOddSizesSnapToSteps) {
    zoom_probe::Editor::remembered.reset();
    auto* adapter = new Vst3Adapter();
    Steinberg::IPlugView* view = static_cast<Steinberg::Vst::IEditController*>(adapter)->createView("editor");
    ASSERT_NE(view, nullptr);
    void* found = nullptr;
    // A successful queryInterface hands over a reference of its own, which is why scaling is
    // released at the end as well as view.
    ASSERT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid, &found), Steinberg::kResultOk);
    auto* scaling = static_cast<Steinberg::IPlugViewContentScaleSupport*>(found);
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), Steinberg::kResultTrue);
    Steinberg::ViewRect r{};
    ASSERT_EQ(view->getSize(&r), Steinberg::kResultOk);
    EXPECT_EQ(r.right - r.left, kWidth150);
    EXPECT_EQ(r.bottom - r.top, kHeight150);
    Steinberg::ViewRect odd{0, 0, 2000, 1100};
    ASSERT_EQ(view->checkSizeConstraint(&odd), Steinberg::kResultTrue);
    EXPECT_EQ(odd.right, kWidth150);
    EXPECT_EQ(odd.bottom, kHeight150);
    ASSERT_EQ(view->attached(host_window(), Steinberg::kPlatformTypeHWND), Steinberg::kResultOk);
    const HWND editor = GetWindow(host_window(), GW_CHILD);
    ASSERT_NE(editor, nullptr);
    // 1400 x 900 lies between the steps 1308 x 843 and 1569 x 1011, and the smaller one is taken.
    // It is the 125 % step: 1046 times 1.25 is 1307.5, rounded up to 1308.
    Steinberg::ViewRect smaller{0, 0, 1400, 900};
    ASSERT_EQ(view->onSize(&smaller), Steinberg::kResultOk);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, 1308);
    EXPECT_EQ(client.bottom - client.top, 843);
    // The view lets go of its window while it still exists; only then are the references given
    // back, the adapter's last.
    view->removed();
    scaling->release();
    view->release();
    adapter->release();
}

} // namespace
