// The Win32 half of the editor window on a real message loop (Wine or
// Windows): the window class, the timer's paints and what they copy, the
// mouse messages, the native menus and the tracking tooltip.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/popup_menu.h"
#include "framework/gui/widget_container.h"
#include "framework/gui/win32/win32_window.h"
#include "gui_probe.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using qor::win32::Win32Window;
using Lines = std::vector<std::string>;

// Drives a real editor window by sending it Win32 messages directly and checks what comes out: the
// lines the probes log, pixels read back from the window, the update rectangle, native menu items
// and the tooltip window. OpenEditor opens the editor, lets the first paint happen and clears the
// log, so the message, menu and tooltip fixtures built on it start from a quiet window. The class
// tests open editors of their own, because they check a registration and a count shared by the
// whole process. Sent messages are handled before the call returns; posted ones wait until pump()
// or the menu loop reads the queue.
constexpr std::int32_t kWidth = 320, kHeight = 200;

// The host's window: a plain top-level window that paints nothing, one for
// the whole program (Wine takes a while to take a top-level window down).
HWND host_window() {
    // The first call registers the class and makes the window; later calls return the same handle.
    // As a popup it has no frame, so its client area starts at its own corner, and at 360 x 240 it
    // leaves 40 pixels beside and below the editor.
    static const HWND host = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = qor::win32::module_instance();
        c.lpszClassName = L"GuiWin32TestHost";
        RegisterClassW(&c);
        return CreateWindowExW(0, c.lpszClassName, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 40,
                               kWidth + 40, kHeight + 40, nullptr, nullptr, c.hInstance, nullptr);
    }();
    return host;
}

std::uintptr_t host_handle() { return reinterpret_cast<std::uintptr_t>(host_window()); }

// A child of the host's window, as hosts put the view in one of their own.
HWND make_view_frame() {
    // The caller destroys the frame. Since it is a child of the shared host window, destroying it
    // takes an editor opened inside it along while the host window stays.
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight, host_window(), nullptr,
                           qor::win32::module_instance(), nullptr);
}

// Handles whatever the system has queued, without waiting for more.
void pump() {
    MSG message;
    // The null window handle takes messages for every window of this thread. WM_PAINT stays
    // pending until a window procedure validates its area, so the loop ends only if each painted
    // window does that.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND hwnd_of(const qor::Window& window) { return reinterpret_cast<HWND>(window.native_handle()); }

bool class_registered() {
    // The lookup goes by module instance and class name, so the answer concerns the whole process
    // and not one editor. Windows rejects the call unless cbSize is set first.
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(qor::win32::module_instance(), Win32Window::kClassName, &info) != 0;
}

std::wstring class_name(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

COLORREF colorref(std::uint32_t argb) {
    // COLORREF keeps red in the lowest byte, the reverse of the probes' colours, and has no alpha:
    // 0xFF204060 becomes 0x00604020.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// An editor open on a host window: a container over two probes, a above b.
// An editor that notes the desktop zooms its window reports.
struct ZoomNotingEditor : qor::Editor {
    using qor::Editor::Editor;
    void desktop_zoom_changed(qor::Scale zoom) override { desktop_zooms.push_back(zoom.percent()); }
    std::vector<std::int32_t> desktop_zooms;
};

class OpenEditor : public ::testing::Test {
protected:
    // A failed open ends the set-up with a fatal failure, so the test body never runs with a null
    // window handle.
    void SetUp() override {
        root.add(a);
        root.add(b);
        editor.root = &root;
        ASSERT_TRUE(editor.open(host_handle()));
        hwnd = hwnd_of(editor);
        // The first paint of the whole window, then a clean slate.
        pump();
        // Sends WM_PAINT straight to the window procedure if an area is still pending and does
        // nothing otherwise. Without it a late first paint could be counted in a test's draws.
        UpdateWindow(hwnd);
        log.clear();
        a.draws = b.draws = 0;
    }

    // The tick of the window's timer, without waiting for it.
    void tick() { SendMessageW(hwnd, WM_TIMER, Win32Window::kTimerId, 0); }

    RECT update_rect() {
        RECT r{};
        // FALSE leaves the background alone, and the query keeps the area pending for the paint
        // that follows. With nothing pending the result is all zeros, which the tests recognise by
        // right being 0.
        if (!GetUpdateRect(hwnd, &r, FALSE)) return {};
        return r;
    }

    // Reads the window itself and not the editor's buffer, so it shows what a paint really copied.
    // GetPixel gives CLR_INVALID for a point outside the visible region, so the window must be on
    // screen and uncovered there.
    COLORREF shown_pixel(int x, int y) {
        HDC dc = GetDC(hwnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }

    ZoomNotingEditor editor{kWidth, kHeight};
    EventLog log;
    qor::WidgetContainer root{editor, 0, 0, kWidth, kHeight};
    Probe a{editor, "a", 20, 10, 100, 50, 0xFF204060, log};
    Probe b{editor, "b", 150, 60, 100, 80, 0xFF80A0C0, log};
    HWND hwnd = nullptr;
};

TEST(Win32WindowClass, IsRegisteredWhileAnyWindowIsOpen) {
    qor::Editor first{kWidth, kHeight}, second{kWidth, kHeight};
    // Holds only if every earlier test in the same process has closed its editor, as the
    // registration is shared.
    EXPECT_FALSE(class_registered());
    ASSERT_TRUE(first.open(host_handle()));
    EXPECT_TRUE(class_registered());
    ASSERT_TRUE(second.open(host_handle()));
    EXPECT_EQ(Win32Window::open_count(), 2);
    // One window is still open, so the class has to survive this close; it goes with the last one.
    first.close();
    EXPECT_TRUE(class_registered());
    second.close();
    EXPECT_FALSE(class_registered());
    second.close();   // twice is harmless
    EXPECT_EQ(Win32Window::open_count(), 0);
    // And the class comes back for the next window.
    ASSERT_TRUE(first.open(host_handle()));
    EXPECT_TRUE(class_registered());
    first.close();
    EXPECT_FALSE(class_registered());
}

TEST(Win32WindowClass, AFailedOpenLeavesNoClassBehind) {
    qor::Editor editor{kWidth, kHeight};
    // A window that no longer exists cannot be a parent.
    const HWND gone = make_view_frame();
    DestroyWindow(gone);
    EXPECT_FALSE(editor.open(reinterpret_cast<std::uintptr_t>(gone)));
    EXPECT_FALSE(editor.is_open());
    // A failed open has to take back the registration and the count itself, or both would stay
    // behind for the tests that follow.
    EXPECT_FALSE(class_registered());
    EXPECT_EQ(Win32Window::open_count(), 0);
}

TEST(Win32WindowClass, TheHostsWindowGoingFirstLeavesCloseHarmless) {
    qor::Editor editor{kWidth, kHeight};
    const HWND frame = make_view_frame();
    ASSERT_TRUE(editor.open(reinterpret_cast<std::uintptr_t>(frame)));
    editor.tooltip.show("Cutoff", 10, 10);
    // Read before the frame goes, since the check below needs the old handle.
    const HWND tooltip = static_cast<Win32Window&>(editor.native()).tooltip_handle();
    DestroyWindow(frame);   // takes the editor's window with it
    EXPECT_FALSE(editor.is_open());
    // The tooltip's owner is the top-level host window, which survives here, so Windows doesn't
    // remove the tooltip along with the frame. The editor's window must do so as it is destroyed.
    EXPECT_FALSE(IsWindow(tooltip));
    EXPECT_TRUE(class_registered());   // until the adapter closes the editor
    editor.close();
    EXPECT_FALSE(class_registered());
    EXPECT_EQ(Win32Window::open_count(), 0);
}

TEST_F(OpenEditor, IsAChildFillingTheHostsWindowAtItsTopLeft) {
    EXPECT_EQ(class_name(hwnd), Win32Window::kClassName);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, Win32Window::kTitle);
    EXPECT_EQ(GetParent(hwnd), host_window());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE), 0);
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(host_window(), &origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, kWidth);
    EXPECT_EQ(r.bottom - r.top, kHeight);
    // Without this style Windows sends a second plain press in place of a double-click message.
    // The double-click cases below send that message themselves and would pass anyway, so only
    // this line guards the style.
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS, CS_DBLCLKS);
    // With no background brush the system erases nothing before a paint, so the old picture stays
    // until the buffer is copied over it.
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), 0);

    const BITMAPINFOHEADER& header = static_cast<Win32Window&>(editor.native()).bitmap_info().bmiHeader;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, kWidth);
    // A negative height marks a top-down bitmap, whose first row in memory is the top one. A
    // positive height would show the buffer upside down.
    EXPECT_EQ(header.biHeight, -kHeight);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
}

TEST_F(OpenEditor, InvalidationsBetweenTicksGiveOnePaintOfTheirBoundingRectangle) {
    a.invalidate_rect(0, 0, 10, 10);   // window {20, 10, 30, 20}
    b.invalidate_rect(50, 40, 20, 20);   // window {200, 100, 220, 120}
    EXPECT_EQ(update_rect().right, 0);   // nothing before the tick
    // The tick turns the collected area into a pending paint but does not paint yet. The two areas
    // join to {20, 10, 220, 120}, though most of that was never invalidated.
    tick();
    const RECT u = update_rect();
    EXPECT_EQ(u.left, 20);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 220);
    EXPECT_EQ(u.bottom, 120);
    UpdateWindow(hwnd);
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);
    EXPECT_EQ(a.last_clip, (qor::Rect{0, 0, 100, 50}));   // all of a lies inside
    // The painted area in b's own coordinates: b starts at (150, 60), so the right edge is 220 -
    // 150 = 70 and the bottom 120 - 60 = 60.
    EXPECT_EQ(b.last_clip, (qor::Rect{0, 0, 70, 60}));
    // With nothing invalidated the tick asks for no paint.
    tick();
    EXPECT_EQ(update_rect().right, 0);
    UpdateWindow(hwnd);
    EXPECT_EQ(a.draws, 1);
}

TEST_F(OpenEditor, APaintCopiesOnlyTheUpdateRectangleFromTheBuffer) {
    EXPECT_EQ(shown_pixel(30, 20), colorref(a.colour));
    EXPECT_EQ(shown_pixel(5, 5), colorref(qor::Window::kBackground));
    // New colours, but only a part of each probe is repainted and copied:
    // a's bottom-left and b's top-left, in the buffer's own rows.
    a.colour = 0xFFFF0000;
    b.colour = 0xFF00FF00;
    // Together the two areas give {20, 40, 180, 70}. The points (25, 55) and (155, 65) lie inside
    // and must change; (110, 15) is above it and (245, 135) beyond it, so they must keep the old
    // colours.
    editor.add_dirty({20, 40, 60, 60});
    editor.add_dirty({150, 60, 180, 70});
    tick();
    UpdateWindow(hwnd);
    EXPECT_EQ(shown_pixel(25, 55), colorref(0xFFFF0000));
    EXPECT_EQ(shown_pixel(155, 65), colorref(0xFF00FF00));
    EXPECT_EQ(shown_pixel(110, 15), colorref(0xFF204060));   // a, outside the bounding rectangle
    EXPECT_EQ(shown_pixel(245, 135), colorref(0xFF80A0C0));   // b, likewise
}

TEST_F(OpenEditor, AZoomResizesTheWindowAndItsBitmapAndMapsTheMouseBackToLayout) {
    const qor::Scale s = *qor::Scale::exactly(150);
    editor.set_scale(s);
    RECT r{};
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, s.to_device(kWidth));
    EXPECT_EQ(r.bottom, s.to_device(kHeight));
    const BITMAPINFOHEADER& header = static_cast<Win32Window&>(editor.native()).bitmap_info().bmiHeader;
    EXPECT_EQ(header.biWidth, s.to_device(kWidth));
    EXPECT_EQ(header.biHeight, -s.to_device(kHeight));
    // The tick repaints everything at the new size.
    tick();
    UpdateWindow(hwnd);
    const qor::Rect d = s.to_device(qor::Rect{20, 10, 120, 60});
    EXPECT_EQ(shown_pixel(d.left, d.top), colorref(a.colour));
    EXPECT_EQ(shown_pixel(d.right - 1, d.bottom - 1), colorref(a.colour));
    EXPECT_EQ(shown_pixel(d.right, d.bottom), colorref(qor::Window::kBackground));
    // Device pixel 46 lies in layout pixel 30: a's local 10.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(46, 31));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(46, 31));
    EXPECT_EQ(log.lines, (Lines{"a down 10,10 left", "a up 10,10"}));
}

// Windows tells a top-level window its new dpi, and a child only that its
// host's window moved, so the child asks for the dpi it is now on.
TEST_F(OpenEditor, TheMonitorsDpiChangesReachTheEditorAsZooms) {
    RECT suggested{0, 0, 1569, 1011};
    SendMessageW(hwnd, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    SendMessageW(hwnd, 0x02E0, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(&suggested));   // no dpi at all: ignored
    SendMessageW(hwnd, 0x02E3 /* WM_DPICHANGED_AFTERPARENT */, 0, 0);
    EXPECT_EQ(editor.desktop_zooms, (std::vector<std::int32_t>{150, 100}));   // Wine's screen is at 96 dpi
}

// One message to the window: a point in window pixels, sent with the
// screen's coordinates for the wheel.
struct Message {
    UINT id;
    WORD keys;
    std::int32_t x, y;
    // A signed delta in units of 120 per notch, read only for WM_MOUSEWHEEL.
    std::int16_t wheel = 0;
};

struct MessageCase {
    // Also becomes part of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<Message> messages;
    Lines events;
    bool a_captures = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MessageCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// OpenEditor is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Win32WindowMessages : public OpenEditor, public ::testing::WithParamInterface<MessageCase> {
protected:
    void send(const Message& m) {
        if (m.id == WM_MOUSEWHEEL) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            // Wheel messages carry screen coordinates and the other mouse messages client ones,
            // hence the window's corner is added here. The WORD casts keep the low 16 bits, so -30
            // travels as 0xFFE2 and reads back as -30 when taken as signed.
            SendMessageW(hwnd, m.id, MAKEWPARAM(m.keys, static_cast<WORD>(m.wheel)),
                         MAKELPARAM(static_cast<WORD>(r.left + m.x), static_cast<WORD>(r.top + m.y)));
        } else {
            SendMessageW(hwnd, m.id, m.keys, MAKELPARAM(static_cast<WORD>(m.x), static_cast<WORD>(m.y)));
        }
    }
};

TEST_P(Win32WindowMessages, ReachTheControlUnderThePointer) {
    const MessageCase& c = GetParam();
    a.captures = c.a_captures;
    for (const Message& m : c.messages) send(m);
    // Compares the whole log, so an extra or misordered event fails as surely as a lost one.
    EXPECT_EQ(log.lines, c.events);
}

// Expected points are relative to the probe: with a at (20, 10), a captured move to (-30, 300)
// gives -50,290. The wheel's keys 4, 8 and 1 are the values of MK_SHIFT, MK_CONTROL and
// MK_LBUTTON. A rest carries over between wheel messages: 200 gives one step and leaves 80, and
// the next 40 completes another 120.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Win32WindowMessages,
    ::testing::Values(
        MessageCase{"left_press_with_shift", {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 30, 20}}, {"a down 10,10 left shift"}},
        MessageCase{"right_press_with_ctrl", {{WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 160, 70}}, {"b down 10,10 right ctrl"}},
        MessageCase{"releases", {{WM_LBUTTONUP, 0, 21, 11}, {WM_RBUTTONUP, 0, 249, 139}}, {"a up 1,1", "b up 99,79"}},
        MessageCase{"double_clicks",
                    {{WM_LBUTTONDBLCLK, MK_LBUTTON, 25, 15}, {WM_RBUTTONDBLCLK, MK_RBUTTON | MK_SHIFT, 155, 65}},
                    {"a double 5,5 left", "b double 5,5 right shift"}},
        MessageCase{"move_carries_only_modifiers",
                    {{WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, 30, 20}},
                    {"a move 10,10 shift ctrl"}},
        MessageCase{"move_to_another_control", {{WM_MOUSEMOVE, 0, 30, 20}, {WM_MOUSEMOVE, 0, 160, 70}},
                    {"a move 10,10", "a leave", "b move 10,10"}},
        MessageCase{"captured_outside_the_window_has_signed_coordinates",
                    {{WM_LBUTTONDOWN, MK_LBUTTON, 30, 20}, {WM_MOUSEMOVE, MK_LBUTTON, -30, 300}, {WM_LBUTTONUP, 0, -30, 300}},
                    {"a down 10,10 left", "a move -50,290", "a up -50,290", "a leave"},
                    true},
        MessageCase{"leave_after_a_move", {{WM_MOUSEMOVE, 0, 30, 20}, {WM_MOUSELEAVE, 0, 0, 0}}, {"a move 10,10", "a leave"}},
        MessageCase{"no_leave_while_captured",
                    {{WM_LBUTTONDOWN, MK_LBUTTON, 30, 20}, {WM_MOUSELEAVE, 0, 0, 0}, {WM_LBUTTONUP, 0, 160, 70}},
                    {"a down 10,10 left", "a up 140,60", "a leave"},
                    true},
        MessageCase{"middle_button_is_not_reported", {{WM_MBUTTONDOWN, MK_MBUTTON, 30, 20}, {WM_MBUTTONUP, 0, 30, 20}}, {}},
        MessageCase{"wheel_notch", {{WM_MOUSEWHEEL, MK_SHIFT, 160, 70, 120}}, {"b wheel 10,10 steps 1 keys 4"}},
        MessageCase{"wheel_two_halves", {{WM_MOUSEWHEEL, 0, 30, 20, 60}, {WM_MOUSEWHEEL, MK_CONTROL, 30, 20, 60}},
                    {"a wheel 10,10 steps 1 keys 8"}},
        MessageCase{"wheel_two_notches_back", {{WM_MOUSEWHEEL, MK_LBUTTON, 160, 70, -240}},
                    {"b wheel 10,10 steps -2 keys 1"}},
        MessageCase{"wheel_rest_kept", {{WM_MOUSEWHEEL, 0, 30, 20, 200}, {WM_MOUSEWHEEL, 0, 30, 20, 40}},
                    {"a wheel 10,10 steps 1 keys 0", "a wheel 10,10 steps 1 keys 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenEditor, TrackingEndsWithTheLeaveUnlessAControlHasTheCapture) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    EXPECT_TRUE(editor.tracking());
    a.captures = true;
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    // The leave that arrived during the capture must change nothing. Only the one sent after the
    // release ends the tracking and clears the hover.
    EXPECT_TRUE(editor.tracking());
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(editor.tracking());
    EXPECT_EQ(editor.hover(), nullptr);
}

std::wstring item_text(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = text;
    // On input this is the buffer's size in characters; the call overwrites it with the text's
    // length, so it has to be set afresh each time.
    item.cch = 64;
    GetMenuItemInfoW(menu, position, TRUE, &item);
    return text;
}

TEST(Win32PopupMenu, EntriesAreRadioItemsWithPositionIdsAndSeparators) {
    // The menu takes UTF-8: the bytes C3 BC must arrive as the single character U+00FC. Ids are
    // the position plus one, and a separator uses up a position, so B has 3 and not 2.
    const std::vector<qor::MenuEntry> entries{{"A", false}, {{}, true}, {"B", false}, {"H\xC3\xBCllkurve", false}};
    HMENU menu = qor::win32::build_popup_menu(entries);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    struct Expected {
        UINT id;
        UINT type;
        const wchar_t* text;
    };
    const Expected expected[] = {{1, MFT_RADIOCHECK, L"A"},
                                 {0, MFT_SEPARATOR, L""},
                                 {3, MFT_RADIOCHECK, L"B"},
                                 {4, MFT_RADIOCHECK, L"H\u00FCllkurve"}};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &item));
        EXPECT_EQ(item.fType, expected[i].type);
        EXPECT_EQ(item.fState & MFS_CHECKED, 0u);
        EXPECT_EQ(item.dwItemData, 0u);
        if (expected[i].type != MFT_SEPARATOR) {
            EXPECT_EQ(item.wID, expected[i].id);
            EXPECT_EQ(item_text(menu, i), expected[i].text);
        }
    }
    // The menu was never attached to a window, so nothing else would free it.
    DestroyMenu(menu);
}

// The menu loop reads the keyboard from the thread's queue: keys posted
// before the menu opens choose in it as a user's would.
struct MenuKeysCase {
    const char* name;
    // The last key must close the menu, by choosing or by Escape, because show_at() returns only
    // then.
    std::vector<WPARAM> keys;
    int chosen;
};

void PrintTo(const MenuKeysCase& c, std::ostream* os) { *os << c.name; }

class Win32PopupMenuKeys : public OpenEditor, public ::testing::WithParamInterface<MenuKeysCase> {};

TEST_P(Win32PopupMenuKeys, ReturnTheChosenId) {
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    for (WPARAM key : GetParam().keys) PostMessageW(hwnd, WM_KEYDOWN, key, 0);
    int chosen = -1;
    menu.show_at(30, 20, [&](int id) { chosen = id; });
    EXPECT_EQ(chosen, GetParam().chosen) << "the system's loop answers before show_at returns";
}

// The first Down selects A, and the next passes over the separator to B. A dismissed menu gives 0,
// which no entry can have as its id because ids start at 1.
INSTANTIATE_TEST_SUITE_P(Keys, Win32PopupMenuKeys,
                         ::testing::Values(MenuKeysCase{"first", {VK_DOWN, VK_RETURN}, 1},
                                           MenuKeysCase{"over_the_separator", {VK_DOWN, VK_DOWN, VK_RETURN}, 3},
                                           MenuKeysCase{"dismissed", {VK_ESCAPE}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class Win32Tooltip : public OpenEditor {
protected:
    // Null until a tooltip is first shown and again after the editor is closed. The window object
    // can still be asked then.
    HWND tooltip() { return static_cast<Win32Window&>(editor.native()).tooltip_handle(); }

    std::wstring tooltip_text() {
        wchar_t text[128] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // The tooltip control finds a tool by the pair of hwnd and uId, here the editor's window
        // for both. With another pair the buffer would stay empty.
        tool.hwnd = hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
        tool.lpszText = text;
        SendMessageW(tooltip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        return text;
    }

    RECT tooltip_rect() {
        RECT r{};
        GetWindowRect(tooltip(), &r);
        return r;
    }

    POINT screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }
};

TEST_F(Win32Tooltip, IsATrackingTooltipThatGoesWithTheWindow) {
    EXPECT_EQ(tooltip(), nullptr);   // made on first use
    editor.tooltip.show("Cutoff", 100, 50);
    const HWND shown = tooltip();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(class_name(shown), L"tooltips_class32");
    // A popup's owner is always a top-level window: the host's here.
    EXPECT_EQ(GetWindow(shown, GW_OWNER), host_window());
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(tooltip_text(), L"Cutoff");
    editor.tooltip.hide();
    EXPECT_FALSE(IsWindowVisible(shown));
    // The host's window stays, the tooltip does not.
    editor.close();
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(tooltip(), nullptr);
}

TEST_F(Win32Tooltip, ShowsAtMost63CharactersOneWideCharacterPerByte) {
    std::string text;
    // The digits repeat every ten characters, so a text cut at the wrong length differs from the
    // expected one. The E9 byte put in below is not valid UTF-8 before a digit and so shows that,
    // unlike menu entries, tooltip text is taken byte by byte.
    for (int i = 0; i < 70; ++i) text += static_cast<char>('0' + i % 10);
    text[1] = '\xE9';   // Latin-1 e acute
    editor.native().show_tooltip(text, {100, 50});
    std::wstring expected;
    // Going through unsigned char keeps E9 at 0x00E9; where char is signed, a direct cast would
    // give 0xFFE9.
    for (int i = 0; i < 63; ++i) expected += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    EXPECT_EQ(tooltip_text(), expected);
}

TEST_F(Win32Tooltip, IsCentredBelowItsAnchorAndZeroZeroKeepsIt) {
    editor.tooltip.show("Resonance 12 %", 200, 120);
    const RECT first = tooltip_rect();
    const POINT anchor = screen(200, 120);
    // The tooltip's frame may sit a pixel around the tracked point.
    EXPECT_NEAR((first.left + first.right) / 2, anchor.x, 2);
    EXPECT_NEAR(first.top, anchor.y, 1);

    // Here (0, 0) means the previous anchor and not the window's corner, so the same text must
    // land in exactly the same place.
    editor.tooltip.show("Resonance 12 %", 0, 0);
    const RECT same = tooltip_rect();
    EXPECT_EQ(same.left, first.left);
    EXPECT_EQ(same.top, first.top);

    editor.tooltip.show("Resonance 100.0 % (full)", 0, 0);   // wider, still centred on the anchor
    const RECT wider = tooltip_rect();
    EXPECT_GT(wider.right - wider.left, first.right - first.left);
    // Keeping the old left edge would fail here: a wider text has to move left by half of the
    // added width, while its top stays.
    EXPECT_NEAR((wider.left + wider.right) / 2, anchor.x, 2);
    EXPECT_EQ(wider.top, first.top);
}

} // namespace
