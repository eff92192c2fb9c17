// The discrete widgets driven through the window's routing: what each
// gesture selects, what it reports and to whom, and what it repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/pixels.h"
#include "framework/gui/toolkit_font.h"
#include "widget_test_support.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/common/widget_container.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/dropdowns/image_dropdown_widget.h"
#include "widgets/labels/image_widget.h"
#include "widgets/labels/label_widget.h"
#include "widgets/menus/grid_menu.h"
#include "widgets/painters/panel_painter.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace {

using widget_test::Bench;
using widget_test::kLeft;
using widget_test::kNoKeys;

// Widgets that report to the editor are built with this id, and take_changed() lists it once per
// report, so the length of an expected list of kId is the number of reports.
constexpr std::uint32_t kId = 42;

// Coverage bytes lie row after row without padding, which is why tests can address a pixel as row
// * width + column; 255 is full ink and 0 is clear.
qor::MaskImage solid_mask(std::uint64_t width, std::uint64_t height, std::uint8_t value = 255) {
    return {width, height, std::vector<std::uint8_t>(width * height, value)};
}

// A framed dropdown at (10, 20), 120 x 22, with spin arrows or without.
struct DropdownBench : Bench {
    // kX and kY are window coordinates, while press positions derived from kW are local to the
    // widget. With spin arrows the last 32 columns are two zones of 16: previous covers 88 to 103
    // and next starts at 104.
    static constexpr std::int32_t kX = 10, kY = 20, kW = 120, kH = 22;
    // The Bench base is built first, so editor already exists when the dropdown is constructed
    // with it. The default list gives tests four distinct items with nothing selected.
    explicit DropdownBench(bool spin_arrows, std::vector<std::string> items = {"Sine", "Saw", "Square", "Noise"})
        : dropdown(editor, kX, kY, kW, kH, kId, qor::toolkit_font(), arrow.view(), spin_arrows) {
        add(dropdown);
        dropdown.set_items(items);
        // Drops the repaints caused by adding and filling the dropdown, so a test's first
        // take_dirty() shows what the test itself did.
        editor.take_dirty();
    }
    // A press at x inside the widget.
    void press(std::int32_t x) { click(kX + x, kY + kH / 2); }

    // Must stay declared before dropdown: members are initialised in declaration order, and the
    // dropdown's initialiser already takes arrow.view(). The order also destroys the dropdown
    // before the mask it was given.
    qor::MaskImage arrow = solid_mask(8, 8);
    Morvane::DropdownWidget dropdown;
};

// Local columns 100 and 115, well inside the previous zone (88 to 103) and the next zone (from
// 104).
constexpr std::int32_t kPreviousX = DropdownBench::kW - 20, kNextX = DropdownBench::kW - 5;

// Each case selects an item, presses one column of the widget at mid height, and checks both the
// new selection and the number of reports.
TEST(DropdownWidget, SpinArrowsStepThroughTheItemsAndWrapAround) {
    struct Case {
        const char* what;
        int items;
        std::int32_t selected, x, expected;
        bool notified;
    };
    // The boundary cases pin the zones to the pixel: 120 - 32 = 88 and 120 - 17 = 103 both step
    // back from 1 to 0. Column 120 is one past the last drawn column, 119, yet it still reaches
    // the widget and steps on from 1 to 2. An empty list must leave -1 alone, since there is
    // nothing to wrap to.
    const Case cases[] = {
        {"previous from the first wraps to the last", 4, 0, kPreviousX, 3, true},
        {"next from the last wraps to the first", 4, 3, kNextX, 0, true},
        {"previous steps back", 4, 2, kPreviousX, 1, true},
        {"next steps on", 4, 1, kNextX, 2, true},
        {"previous with nothing selected takes the last", 4, -1, kPreviousX, 3, true},
        {"next with nothing selected takes the first", 4, -1, kNextX, 0, true},
        {"previous from out of range takes the last", 4, 7, kPreviousX, 3, true},
        {"the leftmost pixel of the previous arrow", 4, 1, DropdownBench::kW - 32, 0, true},
        {"the rightmost pixel of the previous arrow", 4, 1, DropdownBench::kW - 17, 0, true},
        {"the right edge pixel is the next arrow", 4, 1, DropdownBench::kW, 2, true},
        {"previous without items does nothing", 0, -1, kPreviousX, -1, false},
        {"next without items does nothing", 0, -1, kNextX, -1, false},
    };
    const std::vector<std::string> four{"Sine", "Saw", "Square", "Noise"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The items field serves as a flag here: 0 gives an empty list and any other value the
        // four names, so a different number in the table would not change the list's length.
        DropdownBench bench(true, c.items ? four : std::vector<std::string>{});
        // select() must report nothing itself. The list compared below has room for a single kId,
        // the one from the press, so a report from here would fail the case.
        bench.dropdown.select(c.selected);
        bench.press(c.x);
        EXPECT_EQ(bench.dropdown.selected(), c.expected);
        EXPECT_EQ(bench.editor.take_changed(), c.notified ? std::vector<std::uint32_t>{kId} : std::vector<std::uint32_t>{});
    }
}

// A change of zone repaints the whole widget, not just the arrow concerned, and leaving the widget
// counts as a change to kNone.
TEST(DropdownWidget, TheHoverZoneFollowsThePointerAndRepaintsOnlyOnChange) {
    using Zone = Morvane::DropdownWidgetBase::HoverZone;
    struct Case {
        bool spin_arrows;
        std::int32_t x;
        Zone zone;
    };
    // With a width of 120 the borders fall between 87 and 88 (body to previous) and between 103
    // and 104 (previous to next). Column 120, the edge past the last pixel, still belongs to next.
    const Case cases[] = {
        {true, 0, Zone::kBody},
        {true, DropdownBench::kW - 33, Zone::kBody},
        {true, DropdownBench::kW - 32, Zone::kPrevious},
        {true, DropdownBench::kW - 17, Zone::kPrevious},
        {true, DropdownBench::kW - 16, Zone::kNext},
        {true, DropdownBench::kW, Zone::kNext},
        {false, DropdownBench::kW - 5, Zone::kBody},   // without spin arrows the whole widget is the body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spin arrows " << c.spin_arrows << ", x " << c.x);
        DropdownBench bench(c.spin_arrows);
        // The rectangle holds left, top, right and bottom with the far edges exclusive: (10, 20)
        // to (130, 42).
        const qor::Rect bounds{DropdownBench::kX, DropdownBench::kY, DropdownBench::kX + DropdownBench::kW,
                               DropdownBench::kY + DropdownBench::kH};
        bench.editor.mouse_move(DropdownBench::kX + c.x, DropdownBench::kY + 5, kNoKeys);
        EXPECT_EQ(bench.dropdown.hover_zone(), c.zone);
        EXPECT_EQ(bench.editor.take_dirty(), bounds);
        // The pointer really moves, one row down, but stays in its zone. An empty dirty area
        // therefore shows that the repaint hangs on the zone and not on the move event.
        bench.editor.mouse_move(DropdownBench::kX + c.x, DropdownBench::kY + 6, kNoKeys);
        EXPECT_TRUE(bench.editor.take_dirty().empty()) << "the same zone again repaints nothing";
        // Thirty columns past the right edge, clear of the edge column that still counts as the
        // widget.
        bench.editor.mouse_move(DropdownBench::kX + DropdownBench::kW + 30, DropdownBench::kY, kNoKeys);
        EXPECT_EQ(bench.dropdown.hover_zone(), Zone::kNone);
        EXPECT_EQ(bench.editor.take_dirty(), bounds);
    }
}

// A hit moves the selection silently; a miss returns false and leaves it where it was.
TEST(DropdownWidget, FindItemMatchesWholeTextsExactly) {
    struct Case {
        const char* text;
        bool found;
        std::int32_t selected;
    };
    // Every case starts from item 3, so a miss is seen by the 3 staying. For "Square", which is
    // both item 2 and item 3, the expected 2 shows that the search runs from the front and does
    // not keep an equal item that is already selected.
    const Case cases[] = {
        {"Saw", true, 1},
        {"saw", false, 3},      // case differs
        {"Sa", false, 3},       // a prefix
        {"Saw ", false, 3},     // a longer text
        {"", false, 3},
        {"Square", true, 2},    // the first of two equal items
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DropdownBench bench(false, {"Sine", "Saw", "Square", "Square"});
        bench.dropdown.select(3);
        EXPECT_EQ(bench.dropdown.find_item(c.text), c.found);
        EXPECT_EQ(bench.dropdown.selected(), c.selected);
        // A selection made by text is not a user's change, so nothing may be reported to the
        // editor.
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

// The bench starts with four items and gets three, so a menu size of 3 proves that the old entries
// were replaced and not added to.
TEST(DropdownWidget, SetItemsClearsTheSelectionAndRebuildsTheMenu) {
    DropdownBench bench(false);
    bench.dropdown.select(2);
    bench.dropdown.set_items({"Poly", "Mono", "Legato"});
    EXPECT_EQ(bench.dropdown.selected(), -1);
    // An ASSERT, because the next line indexes entry 2 and must not run on a shorter menu.
    ASSERT_EQ(bench.dropdown.menu().size(), 3u);
    EXPECT_EQ(bench.dropdown.menu().entries()[2].name, "Legato");
    EXPECT_FALSE(bench.editor.take_dirty().empty());
}

// The widget's pixels, painted over the window's background colour (soft
// corners blend with what is under them).
std::vector<std::uint32_t> rendered(Bench& bench, const qor::Control& control) {
    // The rectangle is far larger than the window, so the whole canvas is reset whatever size the
    // bench has. Without this, soft pixels would blend with the result of an earlier painting and
    // two renderings of one state could differ.
    qor::fill_rect(bench.editor.canvas(), {0, 0, 10000, 10000}, qor::Window::kBackground);
    // Called for the painting it triggers; the returned colour is not needed. It has to come after
    // the fill, or the fill would wipe the widget out.
    bench.pixel(0, 0);
    std::vector<std::uint32_t> out;
    // The editor's pixels cover the whole window, so the control's local rows and columns are
    // shifted by its window origin. The result is packed at the control's own width, the layout of
    // the expected buffers it is compared with.
    const qor::Point origin = control.to_window();
    for (std::int32_t y = 0; y < control.height(); ++y)
        for (std::int32_t x = 0; x < control.width(); ++x)
            out.push_back(bench.editor.pixels()[static_cast<std::size_t>(origin.y + y) * bench.editor.width + origin.x + x]);
    return out;
}

// What a dropdown with only this item, selected, shows.
std::vector<std::uint32_t> showing(const std::string& text) {
    // The reference has the same position, size and spin arrows as the benches compared with it
    // and no pointer over it. A dropdown under test must therefore have spin arrows and be
    // unhovered to match.
    DropdownBench reference(true, {text});
    reference.dropdown.select(0);
    return rendered(reference, reference.dropdown);
}

// The text is judged by comparing pictures: the override must look exactly as if an item of that
// name were selected.
TEST(DropdownWidget, OverrideTextIsShownUntilTheNextSelection) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; they can still use
        // kNextX because it is a namespace constant.
        void (*act)(DropdownBench&);
        const char* shown_after;
    };
    // Selecting item 1 again does not change the index but must still drop the override.
    // set_items() clears the selection and is the one action here that leaves the override in
    // place, so "INIT" stays although the list now holds "Saw".
    const Case cases[] = {
        {"select of another item", [](DropdownBench& b) { b.dropdown.select(2); }, "Square"},
        {"select of the same item", [](DropdownBench& b) { b.dropdown.select(1); }, "Saw"},
        {"the next arrow", [](DropdownBench& b) { b.press(kNextX); }, "Square"},
        {"find_item", [](DropdownBench& b) { b.dropdown.find_item("Noise"); }, "Noise"},
        {"set_items keeps it", [](DropdownBench& b) { b.dropdown.set_items({"Saw"}); }, "INIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropdownBench bench(true);
        bench.dropdown.select(1);
        bench.dropdown.set_override_text("INIT");
        EXPECT_FALSE(bench.editor.take_dirty().empty());
        EXPECT_EQ(rendered(bench, bench.dropdown), showing("INIT"));
        c.act(bench);
        bench.editor.mouse_move(0, 0, kNoKeys);   // the pointer away, so nothing is hovered
        EXPECT_EQ(rendered(bench, bench.dropdown), showing(c.shown_after));
    }
}

// The expected picture is the widget's own face without a selection plus the text drawn on top,
// which ties the test to the text's place and colour and leaves the frame and arrows to other
// tests.
TEST(DropdownWidget, TheSelectedTextSitsAtItsPlaceInTheColourOfTheHoverZone) {
    struct Case {
        const char* what;
        std::int32_t pointer_x;   // local; -1: away
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"at rest", -1, 0xFFE1E1E0},
        {"body hovered", 20, 0xFFFFFFFF},
        {"an arrow hovered", kNextX, 0xFFE1E1E0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropdownBench bench(true);
        // The pointer moves before the first rendering, so that both pictures show the same
        // hovered face and differ by the text alone.
        if (c.pointer_x >= 0) bench.editor.mouse_move(DropdownBench::kX + c.pointer_x, DropdownBench::kY + 5, kNoKeys);
        // The face without a text, and the text over it at (8, (h - 16) / 2).
        std::vector<std::uint32_t> expected = rendered(bench, bench.dropdown);
        // Draws into the copied face, 120 pixels to a row, at (8, 3), since (22 - 16) / 2 = 3.
        // This has to happen before select(1): the copy was taken while nothing was selected, so
        // no other text lies underneath.
        qor::draw_text_bytes({expected.data(), DropdownBench::kW, DropdownBench::kH, DropdownBench::kW},
                             qor::toolkit_font(), 8, (DropdownBench::kH - 16) / 2, c.colour, "Saw");
        bench.dropdown.select(1);
        EXPECT_EQ(rendered(bench, bench.dropdown), expected);
    }
}

// Column 20 lies left of the arrows, so the press opens the menu instead of stepping.
TEST(DropdownWidget, ABodyClickWithADismissedMenuChangesNothing) {
    DropdownBench bench(true);
    bench.dropdown.select(1);
    bench.editor.take_dirty();
    bench.press(20);   // no display: the menu comes back dismissed
    EXPECT_EQ(bench.dropdown.selected(), 1);
    EXPECT_TRUE(bench.editor.take_changed().empty());
    // The press was inside the body, yet the zone ends as kNone: once the menu has come back, the
    // dropdown must not stay lit.
    EXPECT_EQ(bench.dropdown.hover_zone(), Morvane::DropdownWidgetBase::kNone);
}

// The callback replaces the menu for presses on the body and leaves the arrows alone.
TEST(DropdownWidget, ABodyClickCallsTheClickCallbackInsteadOfTheMenu) {
    DropdownBench bench(true);
    int clicks = 0;
    bench.dropdown.click_callback = [&] { ++clicks; };
    bench.press(20);
    bench.press(kNextX);   // the arrows still step
    // One click from the body and none from the arrow. The arrow steps from nothing selected to
    // item 0, and the single kId below is its report; the callback's press adds no report of its
    // own.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bench.dropdown.selected(), 0);
    EXPECT_EQ(bench.editor.take_changed(), std::vector<std::uint32_t>{kId});
}

// A null name in the list makes a separator. It takes up an entry of its own, so the three names
// give three entries and "Open file browser" sits at index 2.
TEST(DropdownButton, ADismissedMenuSelectsNothing) {
    Bench bench;
    qor::MaskImage icon = solid_mask(6, 6);
    Morvane::DropdownButton button(bench.editor, 30, 40, 22, 20, icon.view(), 0xFF808080, 0xFFFFFFFF,
                                   {"Rescan", nullptr, "Open file browser"});
    bench.add(button);
    // Starts at -1, which is no entry's index, so a call with any real choice would show below.
    int selected = -1;
    button.select_callback = [&](int index) { selected = index; };
    ASSERT_EQ(button.menu().size(), 3u);
    EXPECT_TRUE(button.menu().entries()[1].separator);
    bench.click(35, 45);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(bench.editor.take_changed().empty());
}

// The flip happens on every press, whichever mouse button is used. The report goes to one
// receiver: the callback when it is set, otherwise the editor under the widget's id.
TEST(ToggleButton, APressFlipsItAndReportsToTheCallbackOrElseTheEditor) {
    for (bool with_callback : {false, true}) {
        SCOPED_TRACE(with_callback ? "with a toggle callback" : "without one");
        Bench bench;
        // The painters record their calls instead of drawing: the position they are given, and
        // false or true for the off or the on painter.
        std::vector<qor::Point> painted_at;
        std::vector<bool> painted_state;
        Morvane::ToggleButton toggle(
            bench.editor, 10, 10, 30, 20, kId,
            [&](qor::Canvas, std::int32_t x, std::int32_t y) { painted_at.push_back({x, y}), painted_state.push_back(false); },
            [&](qor::Canvas, std::int32_t x, std::int32_t y) { painted_at.push_back({x, y}), painted_state.push_back(true); },
            qor::Point{3, 4});
        bench.add(toggle);
        int toggles = 0;
        if (with_callback) toggle.toggle_callback = [&] { ++toggles; };

        bench.editor.take_dirty();
        bench.click(15, 15);
        // The dirty area is the widget's full bounds, 10 + 30 by 10 + 20, although the painters
        // start at an offset inside it.
        EXPECT_EQ(bench.editor.take_dirty(), (qor::Rect{10, 10, 40, 30})) << "the new state is shown";
        bench.click(15, 15, widget_test::kRight);   // any button
        bench.click(15, 15);
        // Three presses from off: on, off, on.
        EXPECT_TRUE(toggle.state());
        EXPECT_EQ(toggles, with_callback ? 3 : 0);
        const std::vector<std::uint32_t> three_changes{kId, kId, kId};
        EXPECT_EQ(bench.editor.take_changed(), with_callback ? std::vector<std::uint32_t>{} : three_changes);
        // The first painting in this loop. The presses only mark the area dirty, so exactly one
        // call is recorded, by the on painter, and it gets the offset (3, 4) in the widget's own
        // coordinates, not (13, 14) in the window's.
        bench.pixel(0, 0);
        EXPECT_EQ(painted_state, std::vector<bool>{true});
        EXPECT_EQ(painted_at, (std::vector<qor::Point>{{3, 4}}));

        // Setting the state from code repaints but does not report, so a refresh cannot come back
        // to the editor as a user's change.
        toggle.set_state(false);   // the editor's refresh
        EXPECT_FALSE(bench.editor.take_dirty().empty());
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

// A click needs a press on the button followed by a release on it, with the pointer staying inside
// in between.
TEST(Button, ClicksOnlyWhenTheReleaseReachesIt) {
    struct Case {
        const char* what;
        void (*gesture)(Bench&);
        int clicks;
    };
    // The button covers (20, 20) .. (40, 40); (100, 100) is the bare root.
    const Case cases[] = {
        {"press and release on it", [](Bench& b) { b.click(30, 30); }, 1},
        {"the right button too", [](Bench& b) { b.click(30, 30, widget_test::kRight); }, 1},
        {"press on it, release elsewhere", [](Bench& b) { b.drag(30, 30, {{60, 60}, {100, 100}}); }, 0},
        {"press elsewhere, release on it", [](Bench& b) { b.drag(100, 100, {{60, 60}, {30, 30}}); }, 0},
        // Leaving ends the press: with no capture the button cannot tell this
        // from a press that was released elsewhere, as in the next case.
        {"press on it, out and back in", [](Bench& b) { b.drag(30, 30, {{100, 100}, {32, 32}}); }, 0},
        {"a press released elsewhere, then one from elsewhere released on it",
         [](Bench& b) { b.drag(30, 30, {{100, 100}}), b.drag(100, 100, {{60, 60}, {30, 30}}); }, 0},
        {"two clicks", [](Bench& b) { b.click(30, 30), b.click(30, 30); }, 2},
    };
    // Each case gets a new bench and button, so a press left over from one gesture cannot complete
    // a click in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        qor::MaskImage icon = solid_mask(6, 6);
        Morvane::Button button(bench.editor, 20, 20, 20, 20, icon.view(), 0xFF8C8C8A, 0xFFF1EADD);
        bench.add(button);
        int clicks = 0;
        button.click_callback = [&] { ++clicks; };
        c.gesture(bench);
        EXPECT_EQ(clicks, c.clicks);
        // This button takes no id, and the callback is its sole way out; the editor's list stays
        // empty even for the gestures that click.
        EXPECT_TRUE(bench.editor.take_changed().empty());
    }
}

// Both icon buttons: a 6 x 4 icon in a 21 x 20 button at (20, 20), drawn
// in 0xFF8C8C8A, or 0xFFF1EADD while hovered.
template <class IconButton>
void expect_hover_lights_the_icon() {
    Bench bench;
    qor::MaskImage icon = solid_mask(6, 4);
    // The lambda returns a temporary that initialises the variable directly, so the button is
    // built in place and needs neither a copy nor a move.
    IconButton button = [&] {
        // The dropdown button's constructor takes an item list as well. The branch has to be if
        // constexpr because the call that does not fit IconButton would not compile.
        if constexpr (std::is_same_v<IconButton, Morvane::DropdownButton>)
            return IconButton(bench.editor, 20, 20, 21, 20, icon.view(), 0xFF8C8C8A, 0xFFF1EADD, {"Rescan"});
        else
            return IconButton(bench.editor, 20, 20, 21, 20, icon.view(), 0xFF8C8C8A, 0xFFF1EADD);
    }();
    bench.add(button);
    // Centred with integer halves: ((21 - 6) / 2, (20 - 4) / 2) = (7, 8).
    EXPECT_EQ(bench.pixel(27, 28), 0xFF8C8C8Au);
    // The icon's last pixel: 20 + 7 + 5 = 32 across and 20 + 8 + 3 = 31 down. The width of 21 is
    // odd on purpose of the check above, as (21 - 6) / 2 = 7.5 has to be cut to 7.
    EXPECT_EQ(bench.pixel(32, 31), 0xFF8C8C8Au);
    // Just left of the icon, then just right of it and just below it. The window's background
    // shows there, so the button paints no face of its own around the icon.
    EXPECT_EQ(bench.pixel(26, 28), qor::Window::kBackground);
    EXPECT_EQ(bench.pixel(33, 28), qor::Window::kBackground);
    EXPECT_EQ(bench.pixel(27, 32), qor::Window::kBackground);
    // Empties the dirty area after setup and the pixel reads, so the next check sees the pointer's
    // effect alone.
    bench.editor.take_dirty();

    const qor::Rect bounds{20, 20, 41, 40};
    bench.editor.mouse_move(25, 25, kNoKeys);
    EXPECT_EQ(bench.editor.take_dirty(), bounds);
    // The new colour appears although the dirty area was already taken above, so bench.pixel()
    // does not depend on it to paint.
    EXPECT_EQ(bench.pixel(27, 28), 0xFFF1EADDu);
    // Drained once more, so nothing left by the pixel read can be mistaken for a repaint caused by
    // the next move.
    bench.editor.take_dirty();
    // One column further on but still inside the button: the hover state is unchanged and nothing
    // may be repainted.
    bench.editor.mouse_move(26, 25, kNoKeys);
    EXPECT_TRUE(bench.editor.take_dirty().empty());
    bench.editor.mouse_move(100, 100, kNoKeys);
    EXPECT_EQ(bench.editor.take_dirty(), bounds);
    EXPECT_EQ(bench.pixel(27, 28), 0xFF8C8C8Au);
}

TEST(Button, HoverLightsTheIconAndRepaintsOnlyOnChange) {
    expect_hover_lights_the_icon<Morvane::Button>();
}

// The helper moves the pointer without pressing, so the button's menu stays closed throughout.
TEST(DropdownButton, HoverLightsTheIconAndRepaintsOnlyOnChange) {
    expect_hover_lights_the_icon<Morvane::DropdownButton>();
}

// A press at (x, y) of the widget, starting from a selection; what it selects and whether it reports.
struct PickCase {
    // The position is local to the widget and may lie on the edge row or column one past its last
    // pixel. start is put in place through the setter before the press.
    std::int32_t start, x, y, expected;
    // Also decides whether a repaint is expected: in these widgets a press repaints exactly when
    // it changes the selection.
    bool notified;
};

// Works on any widget with selected(), set_selected() and to_window(). A table is run on one
// widget, so each case begins with the selection the previous one left behind.
template <class Widget>
void expect_picks(Bench& bench, Widget& widget, const PickCase& c) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << " press at (" << c.x << ", " << c.y << ")");
    // Read before the setter runs, since it decides whether the setter may repaint. In the
    // SwitchControl table, for example, the fourth case leaves 1 and the fifth starts at 1, so no
    // repaint is due; the sixth starts at 0 after a 2, so one is.
    const bool moved = widget.selected() != c.start;
    // Removes what adding the widget or the previous case's press left dirty, which would
    // otherwise be blamed on the setter.
    bench.editor.take_dirty();
    widget.set_selected(c.start);
    EXPECT_EQ(bench.editor.take_dirty().empty(), !moved) << "the setter repaints a change only";
    EXPECT_TRUE(bench.editor.take_changed().empty()) << "the setter reports nothing";
    const qor::Point origin = widget.to_window();
    bench.click(origin.x + c.x, origin.y + c.y);
    EXPECT_EQ(widget.selected(), c.expected);
    EXPECT_EQ(bench.editor.take_changed(), c.notified ? std::vector<std::uint32_t>{kId} : std::vector<std::uint32_t>{});
    // The dirty area was emptied after the setter, so whatever is in it now came from the press.
    EXPECT_EQ(bench.editor.take_dirty().empty(), !c.notified);
}

// The height of 60 is split into three positions of 20 rows; the column plays no part.
TEST(SwitchControl, APressPicksThePositionUnderIt) {
    Bench bench;
    qor::MaskImage strip = solid_mask(10, 30);
    Morvane::SwitchControl sw(bench.editor, 50, 50, 40, 60, kId, strip.view(), 3);
    bench.add(sw);
    // Rows 19 and 20 straddle the first border, as do 39 and 40 the second. Row 60 is the edge
    // past the last pixel: 60 / 20 = 3 would be a fourth position, so it has to be held at 2.
    const PickCase cases[] = {
        {0, 20, 0, 0, false},    // the selected position again
        {0, 20, 19, 0, false},
        {0, 20, 20, 1, true},
        {0, 5, 39, 1, true},
        {1, 20, 40, 2, true},
        {0, 20, 59, 2, true},
        {0, 20, 60, 2, true},    // the bottom edge row
    };
    for (const PickCase& c : cases) expect_picks(bench, sw, c);
}

TEST(HSwitchControl, APressPicksTheNearestCell) {
    Bench bench;
    // Cells 30 wide with 4-pixel gaps: cell 1 covers 34 .. 63; each gap splits in half.
    Morvane::HSwitchControl sw(bench.editor, 50, 50, 20, kId, 30, 3, 4,
                               [](qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t) {},
                               [](qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t) {});
    bench.add(sw);
    // Three cells and the two gaps between them: 3 * 30 + 2 * 4 = 98, with no gap after the last
    // cell.
    ASSERT_EQ(sw.width(), 98);
    // Cells start every 34 pixels, and the first gap covers 30 to 33. The table agrees with (x +
    // 2) / 34: column 31 gives 33 / 34 = 0, column 32 gives 34 / 34 = 1, and the edge column 98
    // gives 100 / 34 = 2.
    const PickCase cases[] = {
        {1, 0, 5, 0, true},
        {1, 31, 5, 0, true},     // the gap's left half
        {0, 32, 5, 1, true},     // its right half
        {0, 40, 5, 1, true},
        {1, 50, 5, 1, false},
        {0, 97, 5, 2, true},
        {0, 98, 5, 2, true},     // the right edge column
    };
    for (const PickCase& c : cases) expect_picks(bench, sw, c);

    // Without gaps the right edge column lies a whole cell past the last.
    Morvane::HSwitchControl flush(bench.editor, 50, 100, 26, kId, 72, 2, 0,
                                  [](qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t) {},
                                  [](qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t) {});
    // The second switch lies at y = 100, below the first one's rows 50 to 69, so the presses meant
    // for it do not reach the first.
    bench.add(flush);
    ASSERT_EQ(flush.width(), 144);
    // Columns 71 and 72 meet at the border between the cells. Column 144 divides to 144 / 72 = 2,
    // which is no cell, and has to be held at 1.
    const PickCase flush_cases[] = {
        {1, 71, 5, 0, true},
        {0, 72, 5, 1, true},
        {0, 144, 5, 1, true},    // still the last cell
    };
    for (const PickCase& c : flush_cases) expect_picks(bench, flush, c);
}

// The cells are spaced by width plus gap, but their pictures lie in the strips without gaps, so
// source and target columns drift apart from cell to cell.
TEST(HSwitchControl, EachCellIsPaintedFromItsColumnOfTheSelectedOrPlainStrip) {
    Bench bench;
    struct Call {
        bool on;
        std::int32_t src_x, src_y, dst_x, dst_y, w, h;
        // Lets the recorded calls be compared as a whole vector, order included.
        bool operator==(const Call&) const = default;
    };
    // Declared before the switch because the painters keep a reference to it and must not outlive
    // it.
    std::vector<Call> calls;
    // Makes a painter that notes its arguments, tagged with the strip it stands for. The tag is
    // captured by value, since the parameter is gone once the recorder has returned.
    auto recorder = [&calls](bool on) {
        return [&calls, on](qor::Canvas, std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy,
                            std::int32_t w, std::int32_t h) { calls.push_back({on, sx, sy, dx, dy, w, h}); };
    };
    Morvane::HSwitchControl sw(bench.editor, 10, 10, 26, kId, 72, 3, 2, recorder(false), recorder(true));
    bench.add(sw);
    sw.set_selected(1);
    // Paints a single time, so the list holds one call per cell; a second bench.pixel() here would
    // double it.
    bench.pixel(0, 0);
    // Source columns run 0, 72, 144 and target columns 0, 74, 148, as the gap of 2 counts in the
    // target alone. Cell 1 is the selected one and the single call to the on painter.
    const std::vector<Call> expected{
        {false, 0, 0, 0, 0, 72, 26}, {true, 72, 0, 74, 0, 72, 26}, {false, 144, 0, 148, 0, 72, 26}};
    EXPECT_EQ(calls, expected);
}

TEST(GridSwitch, APressPicksTheCellUnderItAndIgnoresCellsPastTheLast) {
    Bench bench(500, 300);
    qor::MaskImage icons = solid_mask(20, 50);
    Morvane::GridSwitch grid(bench.editor, 10, 10, kId, 5, icons.view());
    bench.add(grid);
    // The constructor gets no size. Five cells of 120 x 63 in three columns need two rows, giving
    // 3 * 120 = 360 by 2 * 63 = 126.
    ASSERT_EQ(grid.width(), 360);
    ASSERT_EQ(grid.height(), 126);
    // The index is row * 3 + column: (239, 125) is column 1, row 1, so cell 4, while (240, 70)
    // would be cell 5, which does not exist. The two far edges differ: column 360 is held at
    // column 2, but row 126 counts as row 2, which has no cells, and the selection stays.
    const PickCase cases[] = {
        {0, 130, 10, 1, true},
        {0, 250, 62, 2, true},
        {0, 0, 63, 3, true},
        {0, 239, 125, 4, true},
        {4, 240, 70, 4, false},    // the sixth cell's place: no cell there
        {0, 359, 126, 0, false},   // the bottom edge row is a third row
        {1, 360, 0, 2, true},      // the right edge column is the last column
        {2, 130, 40, 1, true},
        {1, 130, 40, 1, false},
    };
    for (const PickCase& c : cases) expect_picks(bench, grid, c);
}

// Cells are 160 x 20 and the index is column * 3 + row, the other way round from the grid switch.
TEST(GridMenu, ItemsRunDownColumnsAndAPressPicksOneOfThem) {
    Bench bench(500, 300);
    // 2 columns of 3 rows; five items: column 0 holds 0, 1, 2 and column 1 holds 3, 4.
    Morvane::GridMenu menu(bench.editor, 20, 30, 320, 60, kId, qor::toolkit_font());
    bench.add(menu);
    menu.set_items({"Init", "Bass", "Lead", "Pad", "Keys"});
    EXPECT_EQ(menu.selected(), -1);
    // (170, 25) is column 1, row 1, so 3 + 1 = 4, and (170, 45) would be 5, past the five items.
    // Both far edges are held inside: without that, y = 60 would give row 3 and so item 3 at the
    // top of the next column, and x = 320 would give item 6.
    const PickCase cases[] = {
        {-1, 10, 5, 0, true},
        {0, 10, 25, 1, true},
        {0, 159, 59, 2, true},
        {0, 160, 0, 3, true},
        {0, 170, 25, 4, true},
        {1, 170, 45, 1, false},   // past the last item: the selection stays
        {4, 170, 25, 4, false},
        {0, 10, 60, 2, true},     // the bottom edge row is the last row, not the next column
        {0, 320, 0, 3, true},     // the right edge column is the last column
    };
    for (const PickCase& c : cases) expect_picks(bench, menu, c);
}

// take_dirty() returns one rectangle, the hull of everything marked. The two cells lie in opposite
// corners of the upper two rows, so their hull spans the full width but leaves out the third row,
// which tells it apart from a full repaint.
TEST(GridMenu, APickRepaintsTheOldAndTheNewCellAndADoubleClickCallsBack) {
    Bench bench(500, 300);
    Morvane::GridMenu menu(bench.editor, 20, 30, 320, 60, kId, qor::toolkit_font());
    bench.add(menu);
    menu.set_items({"Init", "Bass", "Lead", "Pad", "Keys"});
    menu.set_selected(3);
    bench.editor.take_dirty();
    menu.set_selected(1);
    // Cells 3 (160, 0) and 1 (0, 20), in window pixels.
    EXPECT_EQ(bench.editor.take_dirty(), (qor::Rect{20, 30, 20 + 320, 30 + 40}));
    int double_clicks = 0;
    menu.double_click_callback = [&] { ++double_clicks; };
    // Local (170, 5) is column 1, row 0. The selection moves back from 1 to 3, so the same two
    // cells are marked in the other order and the hull is the same.
    bench.click(20 + 170, 30 + 5);   // item 3
    // Cells 1 (0, 20) and 3 (160, 0), in window pixels.
    EXPECT_EQ(bench.editor.take_dirty(), (qor::Rect{20, 30, 20 + 320, 30 + 40}));
    // Local (10, 45) is item 2. The pick and the callback both come from this one gesture.
    bench.double_click(20 + 10, 30 + 45);
    EXPECT_EQ(menu.selected(), 2);
    EXPECT_EQ(double_clicks, 1);
    // One report from the single click and one from the double click. Its second press finds item
    // 2 already selected and adds none, and neither did the two calls to set_selected().
    EXPECT_EQ(bench.editor.take_changed(), (std::vector<std::uint32_t>{kId, kId}));
}

TEST(GridMenu, TheSelectedCellIsLitAndTheRestIsTheWell) {
    Bench bench(500, 300);
    Morvane::GridMenu menu(bench.editor, 20, 30, 320, 60, kId, qor::toolkit_font());
    bench.add(menu);
    menu.set_items({"Init", "Bass", "Lead", "Pad", "Keys"});
    menu.set_selected(4);
    // Item 4 is column 1, row 1, so its cell runs from (160, 20) to (319, 39). The two well pixels
    // that follow lie just left of it and just below it.
    EXPECT_EQ(bench.pixel(20 + 160, 30 + 20), 0xFFE1E1E0u);   // cell 4's corner
    EXPECT_EQ(bench.pixel(20 + 319, 30 + 39), 0xFFE1E1E0u);
    EXPECT_EQ(bench.pixel(20 + 159, 30 + 20), 0xFF161A1Fu);
    EXPECT_EQ(bench.pixel(20 + 160, 30 + 40), 0xFF161A1Fu);   // the empty sixth cell

    // Each text at (column x 160 + 4, row x 20 + 2), the selected one in the well's colour.
    const char* const items[] = {"Init", "Bass", "Lead", "Pad", "Keys"};
    // The picture starts as bare well. All five items fit into the six cells, so no scroll thumb
    // is expected in it.
    std::vector<std::uint32_t> expected(320 * 60, 0xFF161A1F);
    const qor::Canvas reference{expected.data(), 320, 60, 320};
    // Filled before the texts, as the selected name is drawn on top of the lit cell.
    qor::fill_rect(reference, {160, 20, 320, 40}, 0xFFE1E1E0);
    // The integer division comes first, so i / 3 * 160 is the column's left edge: item 4 goes to 1
    // * 160 + 4 = 164 across and 1 * 20 + 2 = 22 down.
    for (int i = 0; i < 5; ++i)
        qor::draw_text_bytes(reference, qor::toolkit_font(), i / 3 * 160 + 4, i % 3 * 20 + 2,
                             i == 4 ? 0xFF161A1F : 0xFFE1E1E0, items[i]);
    EXPECT_EQ(rendered(bench, menu), expected);
}

// The number in each text equals the item's index, which lets a drawn or expected name be matched
// to its position in the list.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) items.push_back("Item " + std::to_string(i));
    return items;
}

// A one-column list moves by rows, a wider one by columns; either stops at
// its ends, and a press picks the item shown under it.
TEST(GridMenu, TheWheelScrollsByRowsOrColumnsWithinTheEnds) {
    struct Case {
        const char* what;
        std::int32_t width;
        int notches;
        // Counted in rows for one column and in whole columns for a wider menu, so scroll 1 in the
        // wide menu skips three items.
        std::int32_t scroll;
        // The press proves that hits follow the scroll: at scroll 7, local y = 45 is row 2 and
        // picks 7 + 2 = 9. In the wide menu at scroll 2, x = 170 lies in column 2 + 1 = 3, whose
        // first cell is item 9 and whose second would be item 10, which is not there.
        std::int32_t x, y, picked;   // a press afterwards, in the menu; -1: nothing picked
    };
    // Ten items in 3 rows: one column has 7 rows to go; two columns hold
    // columns of 3, 3, 3 and 1 items, 2 to go.
    const Case cases[] = {
        {"one column, a notch toward the user", 160, -1, 1, 10, 5, 1},
        {"one column, past the end", 160, -20, 7, 10, 45, 9},
        {"one column, past the start", 160, 5, 0, 10, 25, 1},
        {"two columns, a notch toward the user", 320, -1, 1, 10, 5, 3},
        {"two columns, past the end", 320, -9, 2, 170, 5, 9},
        {"two columns, the empty cells after the end", 320, -9, 2, 170, 25, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench(500, 300);
        Morvane::GridMenu menu(bench.editor, 20, 30, c.width, 60, kId, qor::toolkit_font());
        bench.add(menu);
        menu.set_items(numbered(10));
        bench.editor.take_dirty();
        // Local (5, 5), inside the menu. Twenty notches at once must stop at the end just as
        // single ones would.
        bench.wheel(25, 35, c.notches);
        EXPECT_EQ(menu.scroll(), c.scroll);
        EXPECT_EQ(bench.editor.take_dirty().empty(), c.scroll == 0) << "a move repaints, staying put does not";
        bench.click(20 + c.x, 30 + c.y);
        EXPECT_EQ(menu.selected(), c.picked);
        // The wheel moves the view and not the selection, so the sole report is the one from a
        // press that picked something.
        EXPECT_EQ(bench.editor.take_changed().size(), c.picked >= 0 ? 1u : 0u);
    }
}

TEST(GridMenu, AChoiceMadeForTheUserIsScrolledIntoViewAndNewItemsStartAtTheTop) {
    struct Case {
        std::int32_t width;
        // The scroll expected once the item has been selected. For 160, item 8 becomes the last
        // row in view (8 - 2 = 6), item 2 the first (2), item 4 is already visible among 2 to 4,
        // and item 9 again needs 9 - 2 = 7. For 320, item 9 is in column 3 and needs scroll 2, and
        // item 6 in column 2 needs 1.
        std::int32_t selected, scroll;
    };
    // Applied in order to one list each of 10 items in 3 rows.
    const Case cases[] = {
        {160, 8, 6}, {160, 2, 2}, {160, 4, 2}, {160, 9, 7},   // by rows: just far enough
        {320, 9, 2}, {320, 0, 0}, {320, 5, 0}, {320, 6, 1},   // by columns of 3
    };
    for (std::int32_t width : {160, 320}) {
        Bench bench(500, 300);
        Morvane::GridMenu menu(bench.editor, 20, 30, width, 60, kId, qor::toolkit_font());
        bench.add(menu);
        menu.set_items(numbered(10));
        for (const Case& c : cases) {
            // The table holds both widths; each menu runs its own cases and keeps its scroll
            // between them, which the "already visible" cases rely on.
            if (c.width != width) continue;
            SCOPED_TRACE(testing::Message() << "width " << width << ", item " << c.selected);
            menu.set_selected(c.selected);
            EXPECT_EQ(menu.scroll(), c.scroll);
            EXPECT_TRUE(bench.editor.take_changed().empty());
        }
        // Four items in one column can still scroll by one row. The expected 0 therefore shows
        // that the scroll is reset and not merely cut down from 7 to what the new list allows.
        menu.set_items(numbered(4));
        EXPECT_EQ(menu.scroll(), 0);
        EXPECT_EQ(menu.selected(), -1);
    }
}

// Scrolled two rows down, the list shows items 2..4 in its cells, with the
// selected one lit, and a thumb at the right edge a third of the way down.
TEST(GridMenu, AScrolledListDrawsTheItemsInViewAndItsThumb) {
    Bench bench(500, 300);
    Morvane::GridMenu menu(bench.editor, 20, 30, 160, 60, kId, qor::toolkit_font());
    bench.add(menu);
    const std::vector<std::string> items = numbered(6);
    menu.set_items(items);
    // Items 2 to 4 are now in view. Item 3 is among them, so selecting it next must not move the
    // list, which the ASSERT confirms before the pictures are compared.
    menu.set_scroll(2);
    menu.set_selected(3);
    ASSERT_EQ(menu.scroll(), 2);

    std::vector<std::uint32_t> expected(160 * 60, 0xFF161A1F);
    const qor::Canvas reference{expected.data(), 160, 60, 160};
    // Item 3 stands in view row 3 - 2 = 1, hence the rows from 20 to 39.
    qor::fill_rect(reference, {0, 20, 160, 40}, 0xFFE1E1E0);
    // The view row decides the place, and row + 2, the scroll added, decides the item. The thumb
    // is drawn after the names, so it lies on top of the lit cell at the right edge.
    for (int row = 0; row < 3; ++row)
        qor::draw_text_bytes(reference, qor::toolkit_font(), 4, row * 20 + 2, row == 1 ? 0xFF161A1F : 0xFFE1E1E0,
                             items[static_cast<std::size_t>(row + 2)].c_str());
    // Six rows, three in view from the third: the thumb covers rows 20..49 of 60.
    qor::fill_rect(reference, {157, 20, 159, 50}, 0xFF96B2B2);
    EXPECT_EQ(rendered(bench, menu), expected);
}

// A name longer than its cell stops short of the next column.
TEST(GridMenu, ALongNameIsCutAtItsCell) {
    Bench bench(500, 300);
    // A height of 20 leaves a single row, so the whole second column must stay empty while the one
    // item fills the first.
    Morvane::GridMenu menu(bench.editor, 20, 30, 320, 20, kId, qor::toolkit_font());
    bench.add(menu);
    menu.set_items({std::string(60, 'W')});
    const std::vector<std::uint32_t> pixels = rendered(bench, menu);
    // Starts at 158 and not at 160: the text has to end two pixels before its cell does.
    for (std::int32_t x = 158; x < 320; ++x)
        for (std::int32_t y = 0; y < 20; ++y)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * 320 + x)], 0xFF161A1Fu) << "at (" << x << ", " << y << ")";
    // Guards against a pass by drawing nothing at all. Nothing is selected, so any pixel that is
    // not the well's colour must come from the name.
    EXPECT_NE(std::count(pixels.begin(), pixels.begin() + 20 * 320, 0xFF161A1Fu), 20 * 320) << "the name is drawn";
}

TEST(LabelWidget, TheSameTextAgainRepaintsNothing) {
    Bench bench;
    Morvane::LabelWidget label(bench.editor, 10, 10, 80, 16, qor::toolkit_font(), 0xFFE1E1E0,
                               Morvane::LabelWidget::Alignment::left, "Cutoff");
    bench.add(label);
    bench.editor.take_dirty();
    // Equal text must be recognised by content, as a fresh string with the same characters arrives
    // here.
    label.set_text("Cutoff");
    EXPECT_TRUE(bench.editor.take_dirty().empty());
    label.set_text("Resonance");
    EXPECT_EQ(bench.editor.take_dirty(), (qor::Rect{10, 10, 90, 26}));
}

// The offset comes from the glyphs' measured left and right extents, and the drawn picture must
// agree with the offset that the label states.
TEST(LabelWidget, AlignmentPlacesTheTextByItsMeasuredExtent) {
    using Alignment = Morvane::LabelWidget::Alignment;
    const qor::BitmapFont& font = qor::toolkit_font();
    struct Case {
        Alignment alignment;
        std::int32_t width;
        std::string text;
        // One byte per glyph, so a character that takes two bytes in the UTF-8 text is one byte
        // here: \xC3\x84 becomes \xC4. When adding cases, note that a hex escape swallows any hex
        // digit that follows it.
        std::string measured;   // the same glyphs as measure_text sees them
    };
    const Case cases[] = {
        {Alignment::left, 80, "Osc 1", "Osc 1"},
        {Alignment::centre, 80, "Osc 1", "Osc 1"},
        {Alignment::centre, 81, "Osc 1", "Osc 1"},
        {Alignment::right, 80, "Osc 1", "Osc 1"},
        {Alignment::centre, 9, "Oscillator", "Oscillator"},    // wider than the label
        {Alignment::right, 9, "Oscillator", "Oscillator"},
        {Alignment::centre, 80, "\xC3\x84th\xC3\xA9r", "\xC4th\xE9r"},   // UTF-8, drawn and measured as characters
        {Alignment::centre, 80, "\xC4th\xE9r", "\xC4th\xE9r"},           // not UTF-8: one glyph per byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.alignment) << " " << c.width << " " << c.measured);
        const qor::TextExtent e = qor::measure_text(font, c.measured);
        // The room left beside the measured text. With left 1, right 31 and width 80 it would be
        // 50, so 25 when centred. For a text wider than the label it is negative, and the halving
        // cuts toward zero: -31 gives -15.
        const std::int32_t slack = c.width + e.left - e.right;
        const std::int32_t expected =
            c.alignment == Alignment::left ? 0 : c.alignment == Alignment::centre ? slack / 2 : slack;
        Bench bench;
        Morvane::LabelWidget label(bench.editor, 10, 10, c.width, 16, font, 0xFFE1E1E0, c.alignment);
        bench.add(label);
        label.set_text(c.text);
        EXPECT_EQ(label.x_offset(), expected);

        // The label draws those glyphs at that offset.
        std::vector<std::uint32_t> reference(static_cast<std::size_t>(c.width) * 16, qor::Window::kBackground);
        // The reference canvas is exactly as large as the label, so a long text is cut at both
        // edges here just as it must be in the label.
        qor::draw_text_bytes({reference.data(), c.width, 16, c.width}, font, expected, 0, 0xFFE1E1E0, c.measured);
        EXPECT_EQ(rendered(bench, label), reference);
    }
}

// Paints the widget, then moves over and presses every pixel of its area
// and a pixel around it; a selection must stay a valid index (or none).
template <class Widget>
void poke_everywhere(Bench& bench, Widget& widget, std::int32_t count) {
    // The widget is added here, so callers fill and configure it beforehand.
    bench.add(widget);
    bench.pixel(0, 0);
    const qor::Point o = widget.to_window();
    // Runs from one pixel before the widget to one past its edge row, and likewise for the
    // columns. Even a widget of no height or width is thus pressed around its origin.
    for (std::int32_t y = -1; y <= widget.height() + 1; ++y) {
        for (std::int32_t x = -1; x <= widget.width() + 1; ++x) {
            bench.editor.mouse_move(o.x + x, o.y + y, kNoKeys);
            bench.click(o.x + x, o.y + y);
            // Labels, images and panels have no selected(), and for them these checks are left out
            // at compile time.
            if constexpr (requires { widget.selected(); }) {
                ASSERT_GE(widget.selected(), -1) << "after a press at " << x << ", " << y;
                // With a count of 0 the bound is 1, so a widget without positions may say either
                // -1 or 0.
                ASSERT_LT(widget.selected(), std::max(count, 1)) << "after a press at " << x << ", " << y;
            }
        }
    }
    bench.pixel(0, 0);
    // Ends the hover while the widget still exists: it is a local of the calling lambda and is
    // destroyed before the bench.
    bench.editor.pointer_left();
}

TEST(DiscreteWidgets, EmptyStripsNoItemsAndTinySizesNeitherFaultNorSelectPastTheEnd) {
    struct Case {
        const char* what;
        void (*run)(Bench&);
    };
    // Static, like the two below, because the lambdas in the table turn into function pointers and
    // so cannot capture locals.
    static qor::MaskImage strip = solid_mask(10, 30);
    static const qor::MaskView none{};
    using Painter = void (*)(qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t);
    static const Painter nothing = [](qor::Canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t) {};
    const Case cases[] = {
        {"a switch of no height", [](Bench& b) {
             // Three positions share a height of 0, so the height of one position is 0 and cannot
             // be divided by.
             Morvane::SwitchControl w(b.editor, 10, 10, 40, 0, kId, strip.view(), 3);
             poke_everywhere(b, w, 3);
         }},
        {"a switch of no positions", [](Bench& b) {
             Morvane::SwitchControl w(b.editor, 10, 10, 40, 30, kId, strip.view(), 0);
             poke_everywhere(b, w, 0);
         }},
        {"a switch with more positions than strip rows", [](Bench& b) {
             // Both divisions come out as 0: 30 strip rows / 40 labels and 5 pixels / 40
             // positions.
             Morvane::SwitchControl w(b.editor, 10, 10, 4, 5, kId, strip.view(), 40);
             poke_everywhere(b, w, 40);
         }},
        {"a row of cells of no width", [](Bench& b) {
             // With no width and no gap, the distance from one cell to the next is 0.
             Morvane::HSwitchControl w(b.editor, 10, 10, 20, kId, 0, 3, 0, nothing, nothing);
             poke_everywhere(b, w, 3);
         }},
        {"a grid of no cells", [](Bench& b) {
             Morvane::GridSwitch w(b.editor, 10, 10, kId, 0, strip.view());
             poke_everywhere(b, w, 0);
         }},
        {"a grid with an empty strip", [](Bench& b) {
             // There are cells to pick, but no icon from which a size could be taken.
             Morvane::GridSwitch w(b.editor, 10, 10, kId, 2, none);
             poke_everywhere(b, w, 2);
         }},
        {"a grid menu lower than a row", [](Bench& b) {
             // 19 / 20 leaves no whole row, though there are two items to place.
             Morvane::GridMenu w(b.editor, 10, 10, 200, 19, kId, qor::toolkit_font());
             w.set_items({"Init", "Bass"});
             poke_everywhere(b, w, 2);
         }},
        {"a grid menu narrower than a column", [](Bench& b) {
             // 159 / 160 leaves no whole column, while the height still gives two rows for the
             // four items.
             Morvane::GridMenu w(b.editor, 10, 10, 159, 45, kId, qor::toolkit_font());
             w.set_items({"Init", "Bass", "Lead", "Pad"});
             poke_everywhere(b, w, 4);
         }},
        {"a dropdown smaller than its arrows", [](Bench& b) {
             // The arrow zones, 32 wide together, would begin at 3 - 32 = -29, so presses inside
             // the widget land in the next zone and step through the items.
             Morvane::DropdownWidget w(b.editor, 10, 10, 3, 3, kId, qor::toolkit_font(), strip.view(), true);
             w.set_items({"Sine", "Saw"});
             poke_everywhere(b, w, 2);
         }},
        {"an image dropdown with an empty strip", [](Bench& b) {
             // Item 1 is selected first, so that painting has to look for a frame in the empty
             // strip.
             Morvane::ImageDropdownWidget w(b.editor, 10, 10, 40, 22, kId, qor::toolkit_font(), strip.view(), none);
             w.set_items({"Serial", "Parallel"});
             w.select(1);
             poke_everywhere(b, w, 2);
         }},
        {"an image dropdown with more items than strip rows", [](Bench& b) {
             // 30 strip rows / 40 items gives frames of no height, the arrow mask is empty, and
             // the widget is narrower than the strip.
             Morvane::ImageDropdownWidget w(b.editor, 10, 10, 4, 22, kId, qor::toolkit_font(), none, strip.view(),
                                            true);
             w.set_items(std::vector<std::string>(40, "Item"));
             // The last item, whose frame would lie furthest into the strip.
             w.select(39);
             poke_everywhere(b, w, 40);
         }},
        {"an image widget of no frames", [](Bench& b) {
             // The widget takes its height from the strip's rows divided by the frame count, which
             // is 0 here.
             Morvane::ImageWidget w(b.editor, 10, 10, strip.view(), 0, 0xFF70C2C2, 0xFF314047);
             poke_everywhere(b, w, 0);
         }},
        {"a right-aligned label of no width", [](Bench& b) {
             // The text is wider than the label, so the right-aligned offset turns negative and no
             // column is left to draw in.
             Morvane::LabelWidget w(b.editor, 10, 10, 0, 16, qor::toolkit_font(), 0xFFE1E1E0,
                                    Morvane::LabelWidget::Alignment::right, "Cutoff");
             poke_everywhere(b, w, 0);
         }},
        {"a panel smaller than its corners", [](Bench& b) {
             Morvane::WidgetContainer w(b.editor, 10, 10, 3, 3);
             // The corner mask is 10 x 30 against a panel of 3 x 3, so opposite corners overlap
             // and reach past the panel.
             w.background = Morvane::PanelPainter{3, 3, strip.view()};
             poke_everywhere(b, w, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bench per case. It outlives the widget built inside run(), and no widget of an earlier
        // case remains attached to it.
        Bench bench;
        c.run(bench);
    }
}

} // namespace
