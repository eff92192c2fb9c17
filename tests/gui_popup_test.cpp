// Tooltip and popup menu contracts and the drawn faces of both, the double
// click rule and the desktop settings reader, all without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/double_click.h"
#include "framework/gui/editor.h"
#include "framework/gui/menu_face.h"
#include "framework/gui/popup_menu.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/tooltip_face.h"
#include "framework/gui/x11/xsettings.h"

namespace {

using qor::MenuEntry;

// The text is cut at 63 characters, not refused. Showing at (0, 0) changes the text but leaves the
// tooltip where the last position put it.
TEST(Tooltip, ShowsAtMost63CharactersAndKeepsItsAnchorForZeroZero) {
    qor::Editor editor{100, 100};
    const std::string text64(64, 'x');
    editor.tooltip.show(text64, 40, 50);
    EXPECT_EQ(editor.tooltip.text(), std::string(63, 'x'));
    EXPECT_EQ(editor.tooltip.anchor(), (qor::Point{40, 50}));
    editor.tooltip.show("12.5 dB", 0, 0);
    EXPECT_EQ(editor.tooltip.text(), "12.5 dB");
    EXPECT_EQ(editor.tooltip.anchor(), (qor::Point{40, 50}));
    // One coordinate zero is not "keep": only both are.
    editor.tooltip.show("a", 0, 7);
    // x = 0 with y = 7 leaves the anchor at (40, 50); (3, 7) then moves it.
    EXPECT_EQ(editor.tooltip.anchor(), (qor::Point{40, 50}));
    editor.tooltip.show("a", 3, 7);
    EXPECT_EQ(editor.tooltip.anchor(), (qor::Point{3, 7}));
    EXPECT_TRUE(editor.tooltip.shown());
    editor.tooltip.hide();
    EXPECT_FALSE(editor.tooltip.shown());
}

// A null name appends a separator, which takes a place in the list like a named entry. Code that
// counts positions must include separators: here B has index 2.
TEST(PopupMenu, IdsArePositionsWithSeparatorsCounted) {
    qor::Editor editor{10, 10};
    qor::PopupMenu menu{editor};
    menu.append("A");
    menu.append(nullptr);
    menu.append("B");
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu.entries()[0].name, "A");
    EXPECT_TRUE(menu.entries()[1].separator);
    EXPECT_EQ(menu.entries()[2].name, "B");
    // Not open: the menu is dismissed at once.
    int chosen = -1;
    // The callback runs before show_at returns and receives 0 for no choice. chosen starts at -1
    // so that a callback that never ran can be told from one that got 0.
    menu.show_at(1, 1, [&](int id) { chosen = id; });
    EXPECT_EQ(chosen, 0);
    menu.clear();
    EXPECT_EQ(menu.size(), 0u);
}

// A name may have up to 255 UTF-16 units. One that is too long or not valid UTF-8 still adds an
// entry, with an empty name, so the positions of later entries do not shift. The last two rows
// show that units are counted, not bytes: the leading character takes 4 bytes but 2 units, so 2 +
// 253 = 255 is kept and 2 + 254 = 256 is not.
TEST(PopupMenu, NamesThatCannotBeConvertedAreReportedAndInsertedEmpty) {
    qor::Editor editor{10, 10};
    qor::PopupMenu menu{editor};
    const std::string longest(255, 'n'), too_long(256, 'n');
    const struct {
        std::string name;
        bool kept;
    } cases[] = {{"Caf\xC3\xA9", true}, {"bad \xFF byte", false}, {longest, true}, {too_long, false},
                 {"\xF0\x9F\x8E\xB9" + std::string(253, 'k'), true},   // a pair of UTF-16 units counts twice
                 {"\xF0\x9F\x8E\xB9" + std::string(254, 'k'), false}};
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        menu.append(c.name.c_str());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(menu.entries().back().name, c.kept ? c.name : std::string()) << c.name.size();
        // An empty name left by a failed conversion must not be taken for a separator.
        EXPECT_FALSE(menu.entries().back().separator);
        EXPECT_EQ(err, c.kept ? "" : "Error converting string\n");
    }
    EXPECT_EQ(menu.size(), std::size(cases));
}

struct PlaceCase {
    qor::Point at;
    qor::Rect expected;
};

// The left edge is the anchor's x less half the width, 400 - 30 = 370, then moved so that the
// label stays between 0 and 800. At y = 590 the bottom would be 610, so the top moves up to 580.
TEST(TooltipFace, CentredOnItsAnchorAndKeptOnTheScreen) {
    const qor::Rect screen{0, 0, 800, 600};
    const qor::Size size{60, 20};
    const PlaceCase cases[] = {
        {{400, 300}, {370, 300, 430, 320}},   // centred, its top edge at the anchor
        {{401, 300}, {371, 300, 431, 320}},
        {{10, 300}, {0, 300, 60, 320}},       // would leave on the left
        {{790, 300}, {740, 300, 800, 320}},   // on the right
        {{400, 590}, {370, 580, 430, 600}},   // at the bottom
    };
    for (const PlaceCase& c : cases) EXPECT_EQ(qor::tooltip_face::place(c.at, size, screen), c.expected);
}

// The menu's top left corner is at the point while it fits. Too far right, it slides left to 800 -
// 100 = 700. Too low, it does not slide but flips, so that its bottom is at the point: 550 - 90 =
// 460.
TEST(MenuFace, OpensAtThePointAndStaysOnTheScreen) {
    const qor::Rect screen{0, 0, 800, 600};
    const qor::Size size{100, 90};
    const PlaceCase cases[] = {
        {{300, 200}, {300, 200, 400, 290}},
        {{750, 200}, {700, 200, 800, 290}},   // moved left
        {{300, 550}, {300, 460, 400, 550}},   // opened upwards
        {{300, 50}, {300, 50, 400, 140}},
        {{-20, -5}, {0, 0, 100, 90}},
    };
    for (const PlaceCase& c : cases) EXPECT_EQ(qor::menu_face::place(c.at, size, screen), c.expected);
    // Taller than the room above and below: the screen's bottom holds it.
    EXPECT_EQ(qor::menu_face::place({10, 40}, {100, 580}, screen), (qor::Rect{10, 20, 110, 600}));
}

// Entry indexes start at 0, and -1 means nothing to choose. Rows stack from kInset downwards, a
// separator taking kSeparatorHeight instead of kRowHeight, so size, entry_at and entry_rect must
// agree on the same sums. The cases probe first and last pixels of rows, whose right and bottom
// edges are exclusive.
TEST(MenuFace, OnlyNamedEntriesCanBeChosen) {
    const std::vector<MenuEntry> entries{{"A", false}, {"", true}, {"B", false}};
    const qor::Size size = qor::menu_face::size(qor::toolkit_font(), entries);
    using qor::menu_face::kInset, qor::menu_face::kRowHeight, qor::menu_face::kSeparatorHeight;
    EXPECT_EQ(size.height, 2 * kInset + 2 * kRowHeight + kSeparatorHeight);
    EXPECT_GE(size.width, qor::menu_face::kMinWidth);
    const struct {
        std::int32_t x, y;
        int entry;
    } cases[] = {
        {kInset, kInset, 0},
        {size.width - kInset - 1, kInset + kRowHeight - 1, 0},
        {20, kInset + kRowHeight, -1},                                   // the separator
        {20, kInset + kRowHeight + kSeparatorHeight, 2},
        {20, size.height - kInset - 1, 2},
        {20, size.height - kInset, -1},                                  // bottom border
        {kInset - 1, 10, -1},                                            // left border
        {size.width - kInset, 10, -1},
        {-5, 10, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(qor::menu_face::entry_at(entries, size, c.x, c.y), c.entry) << c.x << "," << c.y;
    EXPECT_EQ(qor::menu_face::entry_rect(entries, size.width, 2),
              (qor::Rect{kInset, kInset + kRowHeight + kSeparatorHeight, size.width - kInset, size.height - kInset}));
}

// From -1, no entry, a step forward finds the first named entry and a step back the last. From 4
// the next place wraps to 0, a separator, so the search goes on to 1.
TEST(MenuFace, ArrowKeysStepOverSeparatorsAndGoRound) {
    const std::vector<MenuEntry> entries{{"", true}, {"A", false}, {"", true}, {"B", false}, {"C", false}};
    const struct {
        int from, step, expected;
    } cases[] = {{-1, 1, 1}, {-1, -1, 4}, {1, 1, 3}, {3, 1, 4}, {4, 1, 1}, {1, -1, 4}, {3, -1, 1}};
    for (const auto& c : cases) EXPECT_EQ(qor::menu_face::next_entry(entries, c.from, c.step), c.expected) << c.from << " " << c.step;
    const std::vector<MenuEntry> separators{{"", true}, {"", true}};
    // With separators alone the search must still end, with -1, rather than go round for ever.
    EXPECT_EQ(qor::menu_face::next_entry(separators, -1, 1), -1);
    EXPECT_EQ(qor::menu_face::next_entry({}, -1, 1), -1);
}

// Draws the same menu twice, without and with entry 2 hovered, and compares pixel by pixel. Both
// buffers start as zeros, so a pixel that draw leaves alone counts as equal.
TEST(MenuFace, TheHoveredEntryIsHighlightedAndTheRestIsNot) {
    const std::vector<MenuEntry> entries{{"Sine", false}, {"", true}, {"Saw", false}};
    const qor::BitmapFont& font = qor::toolkit_font();
    const qor::Size size = qor::menu_face::size(font, entries);
    std::vector<std::uint32_t> plain(size.width * size.height), hovered(size.width * size.height);
    qor::menu_face::draw({plain.data(), size.width, size.height, size.width}, font, entries, -1);
    qor::menu_face::draw({hovered.data(), size.width, size.height, size.width}, font, entries, 2);
    const qor::Rect row = qor::menu_face::entry_rect(entries, size.width, 2);
    const auto in_row = [&](int i) {
        const int x = i % size.width, y = i / size.width;
        return x >= row.left && x < row.right && y >= row.top && y < row.bottom;
    };
    int changed_outside = 0, highlighted = 0;
    for (int i = 0; i < size.width * size.height; ++i) {
        if (!in_row(i) && plain[i] != hovered[i]) ++changed_outside;
        if (in_row(i) && hovered[i] == qor::menu_face::kHoverFill) ++highlighted;
    }
    EXPECT_EQ(changed_outside, 0);
    // The letters take part of the row, so more than half of it is asked for, not the whole.
    EXPECT_GT(highlighted, row.width() * row.height() / 2);
    EXPECT_EQ(plain[0], qor::menu_face::kBorder);
    EXPECT_EQ(plain[size.width + 1], qor::menu_face::kFill);
}

// The entry in force carries its mark, in the text's colour, hovered or not.
TEST(MenuFace, OnlyTheCheckedEntryCarriesTheMark) {
    std::vector<MenuEntry> entries{{"100 %", false}, {"", true}, {"200 %", false}};
    entries[2].checked = true;
    const qor::BitmapFont& font = qor::toolkit_font();
    const qor::Size size = qor::menu_face::size(font, entries);
    const qor::Rect& mark = qor::menu_face::kCheckMark;
    for (int hover : {-1, 2}) {
        SCOPED_TRACE(hover);
        std::vector<std::uint32_t> pixels(size.width * size.height);
        qor::menu_face::draw({pixels.data(), size.width, size.height, size.width}, font, entries, hover);
        const auto centre = [&](std::size_t i) {
            const qor::Rect row = qor::menu_face::entry_rect(entries, size.width, i);
            // kCheckMark is relative to the top of the row but to the left edge of the menu, hence
            // row.top is added and row.left is not.
            return pixels[(row.top + (mark.top + mark.bottom) / 2) * size.width + (mark.left + mark.right) / 2];
        };
        EXPECT_EQ(centre(0), qor::menu_face::kFill);
        EXPECT_EQ(centre(2), hover == 2 ? qor::menu_face::kHoverText : qor::menu_face::kText);
    }
}

// Each further character widens the label by its advance, so two more zeros add twice that of '0'
// while the rest of the width stays the same.
TEST(TooltipFace, TheLabelIsAsWideAsItsTextAndDrawnInside) {
    const qor::BitmapFont& font = qor::toolkit_font();
    const qor::Size one = qor::tooltip_face::size(font, "0");
    const qor::Size three = qor::tooltip_face::size(font, "000");
    EXPECT_EQ(three.width - one.width, 2 * font.find('0')->x_advance);
    EXPECT_EQ(one.height, qor::tooltip_face::kHeight);
    const qor::Size widest = qor::tooltip_face::largest(font, 63);
    EXPECT_GE(widest.width, qor::tooltip_face::size(font, std::string(63, 'W')).width);
    // A byte without a glyph takes the room of "?".
    EXPECT_EQ(qor::tooltip_face::size(font, "\x01").width, qor::tooltip_face::size(font, "?").width);

    // The buffer is larger than the label and starts black, so that drawing past the right edge
    // would show.
    std::vector<std::uint32_t> pixels(200 * 30, 0xFF000000);
    qor::tooltip_face::draw({pixels.data(), 200, 30, 200}, font, "000");
    EXPECT_EQ(pixels[0], qor::tooltip_face::kBorder);
    EXPECT_EQ(pixels[three.width - 1], qor::tooltip_face::kBorder);
    EXPECT_EQ(pixels[three.width], 0xFF000000u);   // nothing beyond the label
    int text_pixels = 0;   // neither fill nor border: the glyphs' coverage
    for (int y = 1; y < three.height - 1; ++y)
        for (int x = 1; x < three.width - 1; ++x)
            text_pixels += pixels[y * 200 + x] != qor::tooltip_face::kFill;
    EXPECT_GT(text_pixels, 20);
}

struct ClickCase {
    const char* name;
    int button;
    std::int32_t x, y;
    std::uint32_t time;
    bool doubled;
};

// One detector serves the whole table, so the rows depend on their order. Distance is taken per
// axis: (104, 95) is 4 and 5 px from (100, 100), which passes although the straight line is longer
// than 5. A completed double click forgets its presses, so the third press counts as a first one.
// Both limits are inclusive. Times are subtracted modulo 2^32: 0x10 - 0xFFFFFF00 gives 0x110 = 272
// ms, within 400.
TEST(DoubleClick, FollowsTheWin32Rule) {
    // Each row is one press after the previous row's, with the 400 ms, 5 px defaults.
    const ClickCase steps[] = {
        {"first press", 1, 100, 100, 1000, false},
        {"second within time and distance", 1, 104, 95, 1300, true},
        {"a third press starts over", 1, 104, 95, 1350, false},
        {"and can double again", 1, 104, 95, 1360, true},
        {"too late", 1, 104, 95, 2000, false},
        {"exactly at the time limit", 1, 104, 95, 2400, true},
        {"other button", 3, 104, 95, 2500, false},
        {"right double", 3, 104, 95, 2550, true},
        {"start", 1, 10, 10, 3000, false},
        {"too far", 1, 16, 10, 3010, false},
        {"at the distance limit", 1, 11, 15, 3020, true},
        {"start near the clock's wrap", 1, 50, 50, 0xFFFFFF00u, false},
        {"across the wrap", 1, 50, 50, 0x00000010u, true},
    };
    qor::DoubleClickDetector detector;
    for (const ClickCase& c : steps) EXPECT_EQ(detector.press(c.button, c.x, c.y, c.time), c.doubled) << c.name;

    detector.configure({200, 2});
    EXPECT_FALSE(detector.press(1, 0, 0, 0));
    EXPECT_FALSE(detector.press(1, 0, 0, 300));   // beyond 200 ms
    // A press that does not double becomes the new first press: this one is 50 ms after the last,
    // so the distance alone rejects it.
    EXPECT_FALSE(detector.press(1, 3, 0, 350));   // beyond 2 px
    detector.reset();
    // Same place, 10 ms later: without the reset this would be a double click.
    EXPECT_FALSE(detector.press(1, 3, 0, 360));   // reset forgets the previous press
}

// An XSETTINGS property in the given byte order with an integer, a string and a colour.
std::vector<std::uint8_t> xsettings(bool big_endian, std::int32_t double_click_time) {
    std::vector<std::uint8_t> b;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * (big_endian ? bytes - 1 - i : i))));
    };
    // Padding looks at the size of the whole buffer, which works because each setting starts on a
    // multiple of 4 and has 4 bytes before its name.
    auto name = [&](const std::string& n) {
        put(static_cast<std::uint32_t>(n.size()), 2);
        b.insert(b.end(), n.begin(), n.end());
        while (b.size() % 4) b.push_back(0);
        put(7, 4);   // last-change serial
    };
    b.push_back(big_endian ? 1 : 0);
    b.insert(b.end(), 3, 0);
    put(42, 4);   // serial
    put(4, 4);    // settings
    // The first two settings differ in length: a string has a length and padded bytes, a colour 8
    // bytes. The reader must step over both to reach the integers.
    b.push_back(1), b.push_back(0), name("Net/ThemeName"), put(5, 4), b.insert(b.end(), {'A', 'd', 'w', 'a', 'i', 0, 0, 0});
    b.push_back(2), b.push_back(0), name("Gtk/Colour"), put(0x11112222, 4), put(0x33334444, 4);
    b.push_back(0), b.push_back(0), name("Net/DoubleClickTime"), put(static_cast<std::uint32_t>(double_click_time), 4);
    b.push_back(0), b.push_back(0), name("Net/DoubleClickDistance"), put(8, 4);
    return b;
}

TEST(XSettings, ReadsIntegersInEitherByteOrderPastOtherTypes) {
    for (bool big : {false, true}) {
        const auto data = xsettings(big, 250);
        EXPECT_EQ(qor::x11::xsettings_integer(data, "Net/DoubleClickTime"), 250) << big;
        EXPECT_EQ(qor::x11::xsettings_integer(data, "Net/DoubleClickDistance"), 8) << big;
        EXPECT_EQ(qor::x11::xsettings_integer(data, "Net/ThemeName"), std::nullopt) << "a string is not an integer";
        EXPECT_EQ(qor::x11::xsettings_integer(data, "Net/Missing"), std::nullopt);
    }
    // The value is signed, so the 32 bits 0xFFFFFFFD come back as -3.
    EXPECT_EQ(qor::x11::xsettings_integer(xsettings(false, -3), "Net/DoubleClickTime"), -3);
}

// Looks up the last setting, whose value ends the data, so each shorter prefix lacks a needed byte
// and must give nothing. Each prefix is copied into a vector of its own, so that a read past its
// end does not land on the bytes that follow in data.
TEST(XSettings, TruncatedDataGivesNothingAndNeverReadsPastIt) {
    const auto data = xsettings(false, 250);
    for (std::size_t n = 0; n < data.size(); ++n) {
        const std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        const auto time = qor::x11::xsettings_integer(cut, "Net/DoubleClickDistance");
        EXPECT_EQ(time, std::nullopt) << n;
    }
}

} // namespace
