// The drawn tooltip and popup menus on a real X server: where they appear,
// what they show, choosing or dismissing with the pointer and keyboard while
// the host's loop runs on, and menus whose window or owner goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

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

using gui_test::Answers;
using gui_test::EventLog;
using gui_test::MenuUser;
using gui_test::Probe;
using gui_test::find_popup;
using gui_test::geometry;
using gui_test::wait_until;

constexpr int kWidth = 300, kHeight = 200;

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

    MenuUser user_of(const qor::PopupMenu& menu) {
        return MenuUser({menu.entries().begin(), menu.entries().end()},
                        [this](const std::function<bool()>& done) { return pump_until(editor, done); });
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

// A menu's choices arrive through the editor's dispatch, while the host's
// loop (pump_until here) runs on.
TEST_F(Popups, ClickingAnEntryChoosesItsId) {
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    Answers answers;
    menu.show_at(20, 30, answers.record());
    EXPECT_TRUE(answers.ids.empty()) << "answered before the user did anything";
    MenuUser user = user_of(menu);
    ASSERT_TRUE(user.sees_menu());
    ASSERT_TRUE(user.points_at(2));
    user.click();
    ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
    EXPECT_EQ(answers.ids, std::vector<int>{3});
    EXPECT_TRUE(user.sees_it_gone());
}

TEST_F(Popups, ArrowKeysAndReturnChoose) {
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    menu.append("C");
    Answers answers;
    menu.show_at(20, 30, answers.record());
    MenuUser user = user_of(menu);
    ASSERT_TRUE(user.sees_menu());
    ASSERT_TRUE(user.points_at(0));
    for (KeySym k : {XK_Down, XK_Down, XK_Up, XK_Return}) user.press(k);   // A, then B, C, back to B
    ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
    EXPECT_EQ(answers.ids, std::vector<int>{3});
}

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
        SCOPED_TRACE(c.x);
        Answers answers;
        menu.show_at(c.x, c.y, answers.record());
        MenuUser user = user_of(menu);
        ASSERT_TRUE(user.sees_menu());
        EXPECT_EQ(user.where().x, c.menu_x);
        EXPECT_EQ(user.where().y, c.menu_y);
        ASSERT_TRUE(user.points_at(0));
        user.press(XK_Escape);
        ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
        EXPECT_EQ(answers.ids, std::vector<int>{0}) << "Escape dismisses";
    }
}

TEST_F(Popups, AClickOutsideDismissesAndTheEditorDoesNotGetIt) {
    qor::PopupMenu menu{editor};
    menu.append("Poly");
    menu.append("Mono");
    log.clear();
    Answers answers;
    menu.show_at(10, 10, answers.record());
    MenuUser user = user_of(menu);
    ASSERT_TRUE(user.sees_menu());
    ASSERT_TRUE(user.points_at(1));
    user.click_at(user.where().x + user.where().width + 30, user.where().y + 5);   // over the editor, beside the menu
    ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
    EXPECT_EQ(answers.ids, std::vector<int>{0});
    // What follows reaches the editor again, the click did not.
    pointer_to_screen(kParentX + 200, kParentY + 150);
    ASSERT_TRUE(pump_until(editor, [&] {
        return std::any_of(log.lines.begin(), log.lines.end(), [](const std::string& l) { return l.rfind("root move", 0) == 0; });
    }));
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("root down"), std::string::npos) << line;
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("root up"), std::string::npos) << line;
}

// While a menu is open the host's loop keeps turning: every dispatch and
// tick comes back, the editor repaints what changes meanwhile, and the
// answer comes once the user gives it.
TEST_F(Popups, TheHostsLoopRunsOnWhileAMenuIsOpen) {
    qor::PopupMenu menu{editor};
    menu.append("Poly");
    menu.append("Mono");
    Answers answers;
    menu.show_at(10, 10, answers.record());
    MenuUser user = user_of(menu);
    ASSERT_TRUE(user.sees_menu());
    root.colour = 0xFF60A040;
    root.invalidate();
    ASSERT_TRUE(pump_until(editor, [&] {
        const auto shown = gui_test::server_pixels(host, editor.native_handle(), kWidth - 5, kHeight - 5, 1, 1);
        return shown.size() == 1 && shown[0] == 0x60A040u;
    })) << "the editor did not repaint while the menu was open";
    EXPECT_TRUE(answers.ids.empty());
    ASSERT_TRUE(user.points_at(1));
    user.click();
    ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
    EXPECT_EQ(answers.ids, std::vector<int>{2});
}

// One menu is open at a time: the second replaces the first, which counts as dismissed.
TEST_F(Popups, ASecondMenuDismissesTheFirst) {
    qor::PopupMenu first{editor}, second{editor};
    for (const char* name : {"A", "B"}) first.append(name);
    for (const char* name : {"C", "D", "E"}) second.append(name);
    Answers first_answers, second_answers;
    first.show_at(10, 10, first_answers.record());
    MenuUser first_user = user_of(first);
    ASSERT_TRUE(first_user.sees_menu());
    second.show_at(40, 40, second_answers.record());
    EXPECT_EQ(first_answers.ids, std::vector<int>{0});
    MenuUser user = user_of(second);
    ASSERT_TRUE(user.sees_menu());
    EXPECT_EQ(user.where().height, qor::menu_face::size(qor::toolkit_font(), second.entries()).height);
    EXPECT_EQ(user.where().x, kParentX + 40);
    ASSERT_TRUE(user.points_at(2));
    user.click();
    ASSERT_TRUE(pump_until(editor, [&] { return !second_answers.ids.empty(); }));
    EXPECT_EQ(second_answers.ids, std::vector<int>{3});
    EXPECT_EQ(first_answers.ids, std::vector<int>{0});
}

// A menu nobody is left to answer to goes without calling back.
TEST_F(Popups, AMenuLeavesWithoutAnAnswerWhenItsWindowClosesOrItsOwnerGoes) {
    struct Case {
        const char* what;
        std::function<void(Popups&, std::unique_ptr<qor::PopupMenu>&)> end;
    };
    const Case cases[] = {
        {"the window closes", [](Popups& p, std::unique_ptr<qor::PopupMenu>&) { p.editor.close(); }},
        {"the menu goes", [](Popups&, std::unique_ptr<qor::PopupMenu>& m) { m.reset(); }},
        {"the menu is emptied", [](Popups&, std::unique_ptr<qor::PopupMenu>& m) { m->clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!editor.is_open()) {
            ASSERT_TRUE(editor.open(parent));
        }
        auto menu = std::make_unique<qor::PopupMenu>(editor);
        menu->append("Poly");
        menu->append("Mono");
        Answers answers;
        menu->show_at(10, 10, answers.record());
        MenuUser user = user_of(*menu);
        ASSERT_TRUE(user.sees_menu());
        c.end(*this, menu);
        EXPECT_TRUE(user.sees_it_gone());
        EXPECT_TRUE(pump_until(editor, [&] { return !gui_test::pointer_held_elsewhere(user.display()); }))
            << "the pointer was not let go";
        EXPECT_TRUE(answers.ids.empty());
    }
}

// The host may destroy the editor while it handles what the menu's answer
// set off (a parameter edit, say): the dispatch that delivered it returns
// without touching it.
TEST_F(Popups, TheEditorMayBeDestroyedFromTheMenusCallback) {
    auto owned = std::make_unique<qor::Editor>(kWidth, kHeight);
    ASSERT_TRUE(owned->open(make_parent(kParentX + 320, kParentY, kWidth, kHeight)));
    auto menu = std::make_unique<qor::PopupMenu>(*owned);
    menu->append("Close");
    int answered = -1;
    menu->show_at(10, 10, [&](int id) {
        answered = id;
        menu.reset();
        owned.reset();
    });
    // The host's loop as long as it has the editor.
    const gui_test::Pump pump = [&](const std::function<bool()>& done) {
        const auto deadline = gui_test::Clock::now() + gui_test::kPatience;
        while (!done()) {
            if (gui_test::Clock::now() > deadline) return false;
            if (!owned) continue;
            owned->tick();
            if (!owned) continue;
            pollfd fd{owned->event_fd(), POLLIN, 0};
            if (poll(&fd, 1, 4) > 0) owned->dispatch_events();
        }
        return true;
    };
    MenuUser user({{"Close"}}, pump);
    ASSERT_TRUE(user.sees_menu());
    ASSERT_TRUE(user.points_at(0));
    user.click();
    ASSERT_TRUE(pump([&] { return !owned; }));
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(user.sees_it_gone());
}

// Another client may hold the pointer when the menu opens: the menu tries
// again on each tick, without holding the host's loop, and gives up with a
// message after about a second.
TEST_F(Popups, AMenuWaitsOnTheTicksForThePointerAndGivesUpInTime) {
    struct Case {
        const char* what;
        bool let_go;       // the other client lets the pointer go once the menu shows
        int answer;
        const char* message;
    };
    const Case cases[] = {
        {"let go", true, 0, ""},
        {"held on to", false, 0, "The popup menu could not take the pointer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(XGrabPointer(host, root_window, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                  GrabSuccess);
        qor::PopupMenu menu{editor};
        menu.append("Poly");
        menu.append("Mono");
        Answers answers;
        ::testing::internal::CaptureStderr();
        menu.show_at(10, 10, answers.record());
        MenuUser user = user_of(menu);
        ASSERT_TRUE(pump_until(editor, [&] { return gui_test::find_menu(host) != 0; }));
        if (c.let_go) {
            XUngrabPointer(host, CurrentTime);
            XSync(host, False);
            // The menu takes the pointer now: a click outside reaches it.
            ASSERT_TRUE(user.sees_menu());
            user.click_at(kFarX, kFarY);
        }
        const bool answered = pump_until(editor, [&] { return !answers.ids.empty(); });
        const std::string err = ::testing::internal::GetCapturedStderr();
        XUngrabPointer(host, CurrentTime);
        XSync(host, False);
        ASSERT_TRUE(answered);
        EXPECT_EQ(answers.ids, std::vector<int>{c.answer});
        EXPECT_EQ(err, c.message);
    }
}

// A dropdown opens its menu on the press; dragging onto an entry and
// releasing there chooses it, as with the platform's own menus. A quick
// click leaves it open: its release chooses nothing.
class Dropdown : public Probe {
public:
    Dropdown(qor::Editor& editor, EventLog& log) : Probe(editor, "dropdown", 20, 20, 80, 20, 0xFF406080, log), menu(editor) {
        for (const char* name : {"Lowpass", "Highpass", "Bandpass"}) menu.append(name);
    }
    void on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) override {
        const qor::Point corner = to_window(0, height());
        menu.show_at(corner.x, corner.y, [this](int id) { log.add("chose " + std::to_string(id)); });
    }
    // As every control without a double click of its own (a quick second click opens it again).
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override { on_mouse_down(x, y, flags); }
    qor::PopupMenu menu;
};

TEST_F(Popups, PressDragAndReleaseOnAnEntryChoosesIt) {
    Dropdown dropdown{editor, log};
    editor.root = &dropdown;
    ASSERT_TRUE(pump_until(editor, [&] {
        XWindowAttributes at{};
        return XGetWindowAttributes(host, editor.native_handle(), &at) && at.map_state == IsViewable;
    }));
    const auto chosen = [&] { return !log.lines.empty() && log.lines.back().rfind("chose", 0) == 0; };
    for (const bool drag : {true, false}) {
        SCOPED_TRACE(drag ? "press, drag, release" : "click, then click the entry");
        log.clear();
        pointer_to_screen(kParentX + 30, kParentY + 30);
        if (drag)
            button(Button1, true);
        else
            click(Button1);
        MenuUser user = user_of(dropdown.menu);
        ASSERT_TRUE(user.sees_menu());
        // The highlight also shows the release came before: the events arrive in order.
        ASSERT_TRUE(user.points_at(1));
        EXPECT_FALSE(chosen()) << "the opening click chose";
        if (drag)
            button(Button1, false);
        else
            user.click();
        ASSERT_TRUE(pump_until(editor, chosen));
        EXPECT_EQ(log.lines.back(), "chose 2");
    }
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

    MenuUser user_of(const qor::PopupMenu& menu) {
        return MenuUser({menu.entries().begin(), menu.entries().end()},
                        [this](const std::function<bool()>& done) { return pump_until(bench.editor, done); });
    }
    // What the user does once the pointer is on entry 2: click it, or press
    // the key; then the menu is gone.
    void answer(MenuUser& user, KeySym key) {
        ASSERT_TRUE(user.sees_menu());
        ASSERT_TRUE(user.points_at(2));
        if (key == NoSymbol)
            user.click();
        else
            user.press(key);
        ASSERT_TRUE(user.sees_it_gone());
    }
};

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
        bench.click(60, 60);
        MenuUser user = user_of(dropdown.menu());
        answer(user, c.key);
        EXPECT_EQ(user.where().x, kParentX + 40);
        EXPECT_EQ(user.where().y, kParentY + 50 + 22);
        EXPECT_EQ(dropdown.selected(), c.selected);
        EXPECT_EQ(bench.editor.take_changed(), c.changed);
    }
}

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
        button.select_callback = [&](int index) { chosen = index; };
        bench.click(205, 55);
        MenuUser user = user_of(button.menu());
        answer(user, c.key);
        EXPECT_EQ(user.where().x, kParentX + 200);
        EXPECT_EQ(user.where().y, kParentY + 50 + 20);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

} // namespace
