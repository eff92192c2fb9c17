// The drawn tooltip and popup menus on a real X server: where they appear,
// what they show, and choosing or dismissing with the pointer and keyboard.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "framework/gui/menu_face.h"
#include "framework/gui/popup_menu.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/tooltip_face.h"
#include "framework/gui/x11/x11_window.h"
#include "gui_probe.h"
#include "gui_x11_host.h"
#include "gui_x11_popup_user.h"
#include "widget_test_support.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/dropdowns/dropdown_widget.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using gui_test::wait_until;
using gui_test::find_popup;
using gui_test::geometry;
using gui_test::MenuUser;

constexpr int kWidth = 300, kHeight = 200;

// Opens an editor as a child of a host window at (kParentX, kParentY), so a window point plus that
// offset gives the screen point the tests expect. root is built from editor and log and therefore
// has to be declared after both.
struct Popups : gui_test::X11Host {
    qor::Editor editor{kWidth, kHeight};
    EventLog log;
    Probe root{editor, "root", 0, 0, kWidth, kHeight, 0xFF203040, log};

    void SetUp() override {
        gui_test::X11Host::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is checked here
        // before any window is made.
        if (IsSkipped()) return;
        editor.root = &root;
        parent = make_parent(kParentX, kParentY, kWidth, kHeight);
        ASSERT_TRUE(editor.open(parent));
    }
    void TearDown() override {
        editor.close();
        gui_test::X11Host::TearDown();
    }

    ::Window parent = 0;
};

// Expected size and picture come from tooltip_face, so no font measures are written down here. The
// anchor is the middle of the tooltip's top edge: a tooltip 100 wide anchored at x 150 has its
// left edge at 100 in the window.
TEST_F(Popups, TheTooltipIsCentredOnItsAnchorAndShowsItsText) {
    editor.tooltip.show("Cutoff 440.0 Hz", 150, 120);
    const ::Window tip = static_cast<qor::x11::X11Window&>(editor.native()).tooltip_handle();
    ASSERT_NE(tip, 0u);
    // There is no wait before this look through the host's connection, so show has to have the
    // window mapped at the server by the time it returns.
    ASSERT_EQ(find_popup(host, "_NET_WM_WINDOW_TYPE_TOOLTIP"), tip);
    const qor::BitmapFont& font = qor::toolkit_font();
    qor::Size size = qor::tooltip_face::size(font, "Cutoff 440.0 Hz");
    XWindowAttributes at = geometry(host, tip);
    EXPECT_EQ(at.width, size.width);
    EXPECT_EQ(at.height, size.height);
    EXPECT_EQ(at.x, kParentX + 150 - size.width / 2);
    EXPECT_EQ(at.y, kParentY + 120);

    // What the server shows is the face drawn for that text.
    std::vector<std::uint32_t> face(static_cast<std::size_t>(size.width) * size.height);
    qor::tooltip_face::draw({face.data(), size.width, size.height, size.width}, font, "Cutoff 440.0 Hz");
    // The drawing may reach the server later, so the editor is pumped until the pixels agree. The
    // face's top byte is masked off first, and the four-iterator std::equal is false for a grab of
    // another length, which just leads to another try.
    ASSERT_TRUE(pump_until(editor, [&] {
        const auto shown = gui_test::server_pixels(host, tip, 0, 0, size.width, size.height);
        return std::equal(shown.begin(), shown.end(), face.begin(), face.end(),
                          [](std::uint32_t s, std::uint32_t f) { return s == (f & 0xFFFFFFu); });
    }));

    // (0, 0) changes the text and keeps the tooltip centred on the same anchor.
    editor.tooltip.show("Cutoff 12.5 kHz and more", 0, 0);
    size = qor::tooltip_face::size(font, "Cutoff 12.5 kHz and more");
    XSync(host, False);
    ASSERT_TRUE(wait_until([&] { return geometry(host, tip).width == size.width; }));
    at = geometry(host, tip);
    EXPECT_EQ(at.x, kParentX + 150 - size.width / 2);
    EXPECT_EQ(at.y, kParentY + 120);

    // A text of 64 characters shows 63.
    const std::string long_text(64, 'M');
    editor.tooltip.show(long_text, 0, 0);
    const int expected = std::min(qor::tooltip_face::size(font, std::string(63, 'M')).width,
                                  qor::tooltip_face::largest(font, 63).width);
    ASSERT_TRUE(wait_until([&] { return geometry(host, tip).width == expected; }));

    editor.tooltip.hide();
    ASSERT_TRUE(wait_until([&] { return geometry(host, tip).map_state == IsUnmapped; }));
    EXPECT_EQ(find_popup(host, "_NET_WM_WINDOW_TYPE_TOOLTIP"), 0u);
}

// Takes screen coordinates. The last argument of the XTEST calls is a delay in milliseconds, and
// CurrentTime is 0, so the events follow at once; XSync returns only when the server has handled
// them.
void click_at(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
}

// Ids are positions counted from 1 with the separator included: A is 1, the null entry 2 and B 3.
// MenuUser counts from 0, so its entry 2 is the same B.
TEST_F(Popups, ClickingAnEntryChoosesItsId) {
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    MenuUser user({menu.entries().begin(), menu.entries().end()});
    // The thread has to be started before show_at, which holds this thread until the menu closes.
    // It polls for the menu, so it may run before there is one.
    user.start(2, [](Display* display, const XWindowAttributes&) {
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    });
    EXPECT_EQ(menu.show_at(20, 30), 3);
    EXPECT_TRUE(user.highlighted());
    EXPECT_EQ(find_popup(host, "_NET_WM_WINDOW_TYPE_POPUP_MENU"), 0u);
}

// Resting the pointer on A first gives the keys a known start. Down from A lands on B because the
// separator is skipped, and Return then gives B's id, 3.
TEST_F(Popups, ArrowKeysAndReturnChoose) {
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    menu.append("C");
    MenuUser user({menu.entries().begin(), menu.entries().end()});
    user.start(0, [](Display* display, const XWindowAttributes&) {
        for (KeySym k : {XK_Down, XK_Down, XK_Up, XK_Return}) {   // A, then B, C, back to B
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), True, CurrentTime);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), False, CurrentTime);
        }
        XSync(display, False);
    });
    EXPECT_EQ(menu.show_at(20, 30), 3);
}

// In the second case the point is 10 pixels from both edges. On a screen 1024 wide, a menu of
// width 80 cannot start at 1014 and is shifted to 944, flush with the edge. Vertically it flips
// instead: its bottom edge lies on the point, still 10 pixels above the screen's.
TEST_F(Popups, TheMenuOpensAtThePointInsideTheScreen) {
    qor::PopupMenu menu{editor};
    for (const char* name : {"Sine", "Triangle", "Saw", "Square"}) menu.append(name);
    const qor::Size size = qor::menu_face::size(qor::toolkit_font(), menu.entries());
    const int screen_width = DisplayWidth(host, screen), screen_height = DisplayHeight(host, screen);
    struct Case {
        int x, y;            // window point
        int menu_x, menu_y;  // where the menu lands on the screen
    };
    const Case cases[] = {
        {40, 50, kParentX + 40, kParentY + 50},
        // Near the screen's right and bottom edges: moved left, opened upwards.
        {screen_width - kParentX - 10, screen_height - kParentY - 10, screen_width - size.width,
         screen_height - 10 - size.height},
    };
    for (const Case& c : cases) {
        MenuUser user({menu.entries().begin(), menu.entries().end()});
        // Written by the user's thread and read here after show_at returns. A position still at -1
        // means that thread never got to act.
        std::atomic<int> x{-1}, y{-1};
        user.start(0, [&](Display* display, const XWindowAttributes& at) {
            x = at.x;
            y = at.y;
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
            XSync(display, False);
        });
        EXPECT_EQ(menu.show_at(c.x, c.y), 0) << "Escape dismisses";
        EXPECT_EQ(x, c.menu_x);
        EXPECT_EQ(y, c.menu_y);
    }
}

TEST_F(Popups, AClickOutsideDismissesAndTheEditorDoesNotGetIt) {
    qor::PopupMenu menu{editor};
    menu.append("Poly");
    menu.append("Mono");
    MenuUser user({menu.entries().begin(), menu.entries().end()});
    user.start(1, [](Display* display, const XWindowAttributes& at) {
        click_at(display, at.x + at.width + 30, at.y + 5);   // over the editor, beside the menu
    });
    log.clear();
    EXPECT_EQ(menu.show_at(10, 10), 0);
    EXPECT_TRUE(user.highlighted());
    // Moves are allowed in the log; only a press or release reaching root would mean the
    // dismissing click got through.
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("root down"), std::string::npos) << line;
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("root up"), std::string::npos) << line;
}

// A dropdown opens its menu on the press; dragging onto an entry and
// releasing there chooses it, as with the platform's own menus.
class Dropdown : public Probe {
public:
    Dropdown(qor::Editor& editor, EventLog& log) : Probe(editor, "dropdown", 20, 20, 80, 20, 0xFF406080, log), menu(editor) {
        for (const char* name : {"Lowpass", "Highpass", "Bandpass"}) menu.append(name);
    }
    // show_at runs the menu's loop inside this handler, so the log line appears only once the menu
    // has closed, with 0 for a dismissal. The menu hangs from the lower-left corner: at (20, 20)
    // and 20 high, the widget gives (20, 40).
    void on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) override {
        const qor::Point corner = to_window(0, height());
        log.add("chose " + std::to_string(menu.show_at(corner.x, corner.y)));
    }
    qor::PopupMenu menu;
};

// The order matters: the press stays unhandled while the user's thread is started, because the
// pumping that delivers it goes into on_mouse_down and remains there until the menu closes. One
// connection presses the button and another releases it, which works because XTEST acts on the
// server's shared pointer.
TEST_F(Popups, PressDragAndReleaseOnAnEntryChoosesIt) {
    Dropdown dropdown{editor, log};
    editor.root = &dropdown;
    ASSERT_TRUE(pump_until(editor, [&] {
        XWindowAttributes at{};
        return XGetWindowAttributes(host, editor.native_handle(), &at) && at.map_state == IsViewable;
    }));
    pointer_to_screen(kParentX + 30, kParentY + 30);
    XTestFakeButtonEvent(host, Button1, True, CurrentTime);
    XSync(host, False);
    MenuUser user({dropdown.menu.entries().begin(), dropdown.menu.entries().end()});
    user.start(1, [](Display* display, const XWindowAttributes&) {
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    });
    ASSERT_TRUE(pump_until(editor, [&] { return !log.lines.empty() && log.lines.back().rfind("chose", 0) == 0; }));
    EXPECT_EQ(log.lines.back(), "chose 2");
}

// A dropdown's body click (or a menu button's press) opens its menu at the
// widget's lower-left corner; the chosen entry becomes the selection, a
// dismissed menu changes nothing.
struct DropdownMenu : gui_test::X11Host {
    static constexpr std::uint32_t kId = 7;
    widget_test::Bench bench{kWidth, kHeight};
    qor::MaskImage arrow{8, 8, std::vector<std::uint8_t>(64, 255)};
    Morvane::DropdownWidget dropdown{bench.editor, 40, 50, 120, 22, kId, qor::toolkit_font(), arrow.view()};
    Morvane::DropdownButton button{bench.editor, 200, 50, 22, 20, arrow.view(), 0xFF8C8C8A, 0xFFF1EADD,
                                   {"Rescan", nullptr, "Open file browser"}};

    void SetUp() override {
        gui_test::X11Host::SetUp();
        if (IsSkipped()) return;
        bench.add(dropdown);
        bench.add(button);
        dropdown.set_items({"Lowpass", "Highpass", "Bandpass", "Notch"});
        dropdown.select(0);
        ASSERT_TRUE(bench.editor.open(make_parent(kParentX, kParentY, kWidth, kHeight)));
    }
    void TearDown() override {
        bench.editor.close();
        gui_test::X11Host::TearDown();
    }
};

// What the user does once the pointer is on the entry: click it, or press
// the key; the menu's position is noted first.
std::function<void(Display*, const XWindowAttributes&)> click_or_press(KeySym key, std::atomic<int>& x,
                                                                        std::atomic<int>& y) {
    // x and y are captured by reference and must stay alive until the user's thread has stored
    // them; key is copied.
    return [key, &x, &y](Display* display, const XWindowAttributes& at) {
        x = at.x;
        y = at.y;
        if (key == NoSymbol) {
            XTestFakeButtonEvent(display, Button1, True, CurrentTime);
            XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        } else {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        }
        XSync(display, False);
    };
}

// The second case builds on the first: choosing Bandpass leaves index 2 selected, and Escape has
// to keep it. Unlike show_at's ids, the selection counts from 0.
TEST_F(DropdownMenu, ABodyClickChoosesFromTheMenuBelowIt) {
    struct Case {
        const char* what;
        KeySym key;   // pressed once the pointer is on entry 2; NoSymbol clicks it
        std::int32_t selected;
        std::vector<std::uint32_t> changed;
    };
    const Case cases[] = {
        {"choosing the third entry", NoSymbol, 2, {kId}},
        {"Escape", XK_Escape, 2, {}},
    };
    dropdown.select(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuUser user({dropdown.menu().entries().begin(), dropdown.menu().entries().end()});
        std::atomic<int> x{-1}, y{-1};
        user.start(2, click_or_press(c.key, x, y));
        // (60, 60) lies in the dropdown, which covers 40 to 160 across and 50 to 72 down, so its
        // menu should open at (40, 72). The checks below rely on the menu having closed when the
        // click returns.
        bench.click(60, 60);
        EXPECT_TRUE(user.highlighted());
        EXPECT_EQ(x, kParentX + 40);
        EXPECT_EQ(y, kParentY + 50 + 22);
        EXPECT_EQ(dropdown.selected(), c.selected);
        // take_changed has to empty the list it returns, otherwise the Escape case would still
        // find the id from the first.
        EXPECT_EQ(bench.editor.take_changed(), c.changed);
    }
}

// The callback gets the entry's position from 0, separator included: Rescan is 0, the null entry 1
// and Open file browser 2.
TEST_F(DropdownMenu, AMenuButtonPressChoosesFromTheMenuBelowIt) {
    struct Case {
        const char* what;
        KeySym key;   // pressed once the pointer is on entry 2; NoSymbol clicks it
        int chosen;   // what the select callback got; -1: not called
    };
    const Case cases[] = {
        {"the entry after the separator", NoSymbol, 2},
        {"Escape", XK_Escape, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int chosen = -1;
        // Set anew for each case, as it captures that case's chosen. A dismissed menu leaves it at
        // -1.
        button.select_callback = [&](int index) { chosen = index; };
        MenuUser user({button.menu().entries().begin(), button.menu().entries().end()});
        std::atomic<int> x{-1}, y{-1};
        user.start(2, click_or_press(c.key, x, y));
        bench.click(205, 55);
        EXPECT_TRUE(user.highlighted());
        EXPECT_EQ(x, kParentX + 200);
        EXPECT_EQ(y, kParentY + 50 + 20);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

} // namespace
