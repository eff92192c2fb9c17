// The editor window at a zoom on a real X server: a zoom change resizes
// the window and its buffer and paints them, the pointer's device pixels
// reach the controls as layout points, and a menu opens under its anchor
// with its entries hit where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <X11/keysym.h>

#include "framework/gui/menu_face.h"
#include "framework/gui/popup_menu.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/x11/x11_window.h"
#include "gui_probe.h"
#include "gui_x11_host.h"
#include "gui_x11_popup_user.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using Lines = std::vector<std::string>;

constexpr int kWidth = 120, kHeight = 80;

struct ZoomedWindow : gui_test::X11Host {
    qor::Editor editor{kWidth, kHeight};
    EventLog log;
    qor::WidgetContainer tree{editor, 0, 0, kWidth, kHeight};
    Probe a{editor, "a", 40, 30, 30, 20, 0xFFC03020, log};   // the rest stays the window's background

    void SetUp() override {
        gui_test::X11Host::SetUp();
        if (IsSkipped()) return;
        tree.add(a);
        editor.root = &tree;
        parent = make_parent(kParentX, kParentY, 3 * kWidth, 3 * kHeight);
        ASSERT_TRUE(editor.open(parent));
        ASSERT_TRUE(pump_until(editor, [&] { return window().map_state == IsViewable; }));
    }
    void TearDown() override {
        editor.close();
        gui_test::X11Host::TearDown();
    }

    XWindowAttributes window() { return gui_test::geometry(host, editor.native_handle()); }
    bool screen_matches_buffer() {
        const qor::Size d = editor.device_size();
        return pump_until(editor, [&] {
            const auto shown = gui_test::server_pixels(host, editor.native_handle(), 0, 0, d.width, d.height);
            if (shown.size() != static_cast<std::size_t>(d.width * d.height)) return false;
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] != (editor.pixels()[i] & 0xFFFFFFu)) return false;
            return true;
        });
    }

    ::Window parent = 0;
};

TEST_F(ZoomedWindow, AZoomChangeResizesTheWindowAndItsBufferAndPaintsThem) {
    for (std::int32_t percent : {200, 125, 300, 100}) {
        SCOPED_TRACE(percent);
        const qor::Scale s = *qor::Scale::exactly(percent);
        editor.set_scale(s);
        ASSERT_TRUE(pump_until(editor, [&] {
            const XWindowAttributes at = window();
            return at.width == s.to_device(kWidth) && at.height == s.to_device(kHeight);
        }));
        EXPECT_TRUE(static_cast<qor::x11::X11Window&>(editor.native()).shares_memory()) << "attached again";
        // The new buffer is painted on a tick, then shown.
        const qor::Rect d = s.to_device(qor::Rect{40, 30, 70, 50});
        ASSERT_TRUE(pump_until(editor, [&] { return editor.pixels()[d.top * s.to_device(kWidth) + d.left] == 0xFFC03020u; }));
        ASSERT_TRUE(screen_matches_buffer());
        // Probe a's device area shows its colour, its neighbour's pixel does not.
        const auto at = [&](int x, int y) { return gui_test::server_pixels(host, editor.native_handle(), x, y, 1, 1).at(0); };
        EXPECT_EQ(at(d.left, d.top), 0xC03020u);
        EXPECT_EQ(at(d.right - 1, d.bottom - 1), 0xC03020u);
        EXPECT_EQ(at(d.right, d.bottom), 0x000000u);
        EXPECT_EQ(at(d.left - 1, d.top - 1), 0x000000u);
        // Screen points of layout points follow the zoom.
        EXPECT_EQ(editor.to_screen({40, 30}), (qor::Point{kParentX + d.left, kParentY + d.top}));
    }
}

TEST_F(ZoomedWindow, ThePointersDevicePixelsReachTheControlsAsLayoutPoints) {
    struct Case {
        std::int32_t percent;
        int x, y;      // device pixels of the window
        Lines events;  // what probe a is told
    };
    // a spans layout 40..70 x 30..50; the device pixel's layout pixel is to_layout of it.
    const Case cases[] = {
        {150, 60, 45, {"a move 0,0", "a down 0,0 left", "a up 0,0"}},          // the first pixel of layout 40
        {150, 104, 74, {"a move 29,19", "a down 29,19 left", "a up 29,19"}},   // the last device pixel of layout 69
        {200, 101, 83, {"a move 10,11", "a down 10,11 left", "a up 10,11"}},
        {300, 122, 91, {"a move 0,0", "a down 0,0 left", "a up 0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        editor.set_scale(*qor::Scale::exactly(c.percent));
        ASSERT_TRUE(pump_until(editor, [&] { return window().width == editor.device_size().width; }));
        pointer_to_screen(kParentX + c.x, kParentY + c.y);
        click(Button1);
        ASSERT_TRUE(pump_until(editor, [&] { return log.lines.size() >= 3 && log.lines.back() == c.events.back(); }));
        Lines seen;
        for (const std::string& line : log.lines)
            if (line.rfind("a ", 0) == 0 && line != "a leave") seen.push_back(line);
        EXPECT_EQ(seen, c.events);
        pointer_to_screen(kFarX, kFarY);
        ASSERT_TRUE(pump_until(editor, [&] { return !log.lines.empty() && log.lines.back() == "a leave"; }));
        log.clear();
    }
}

TEST_F(ZoomedWindow, AMenuAt200PercentOpensUnderItsAnchorAndItsEntriesAreHitWhereDrawn) {
    const qor::Scale s = *qor::Scale::exactly(200);
    editor.set_scale(s);
    ASSERT_TRUE(pump_until(editor, [&] { return window().width == s.to_device(kWidth); }));
    qor::PopupMenu menu{editor};
    menu.append("Sine");
    menu.append(nullptr);
    menu.append("Saw");
    menu.append("Square");
    gui_test::Answers answers;
    menu.show_at(20, 30, answers.record());
    gui_test::MenuUser user({menu.entries().begin(), menu.entries().end()},
                            [this](const std::function<bool()>& done) { return pump_until(editor, done); }, s);
    ASSERT_TRUE(user.sees_menu());
    EXPECT_EQ(user.where().x, kParentX + s.to_device(20));
    EXPECT_EQ(user.where().y, kParentY + s.to_device(30));
    const qor::Size size = qor::menu_face::size(qor::toolkit_font(s), menu.entries());
    EXPECT_EQ(user.where().width, s.to_device(size.width));
    EXPECT_EQ(user.where().height, s.to_device(size.height));
    // Each entry highlights over its whole device rectangle when pointed at.
    ASSERT_TRUE(user.points_at(3));
    ASSERT_TRUE(user.points_at(2));
    const qor::Rect row = s.to_device(qor::menu_face::entry_rect(menu.entries(), size.width, 2));
    const auto shown = gui_test::server_pixels(host, user.menu(), row.left, row.top, row.width(), row.height());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), qor::menu_face::kFill & 0xFFFFFFu), 0) << "no unlit pixel in the row";
    user.click();
    ASSERT_TRUE(pump_until(editor, [&] { return !answers.ids.empty(); }));
    EXPECT_EQ(answers.ids, std::vector<int>{3});
}

} // namespace
