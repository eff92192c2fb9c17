// The control tree without a display: hit testing, drawing, invalidation and
// the routing of mouse events to controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/inplace_function.h"
#include "gui_probe.h"
#include "widgets/common/widget_container.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A 200 x 120 editor whose root holds a panel at (20, 10) of 100 x 80 with
// two overlapping probes, and a probe b beside the panel.
struct Tree : ::testing::Test {
    qor::Editor editor{200, 120};
    EventLog log;
    qor::WidgetContainer root{editor, 0, 0, 200, 120};
    qor::WidgetContainer panel{editor, 20, 10, 100, 80};
    Probe a{editor, "a", 10, 10, 30, 20, kRed, log};          // window 30..60 x 20..40
    Probe over{editor, "over", 30, 20, 30, 20, kGreen, log};  // overlaps a's lower right part
    Probe b{editor, "b", 140, 10, 40, 40, kBlue, log};        // window 140..180 x 10..50

    Tree() {
        root.add(panel);
        root.add(b);
        panel.add(a);
        panel.add(over);
        editor.root = &root;
    }
    Lines events() {
        Lines l = log.lines;
        log.clear();
        return l;
    }
};

TEST_F(Tree, HitTestIncludesTheRightAndBottomEdges) {
    struct Case {
        std::int32_t x, y;
        qor::Control* expected;
    };
    const Case cases[] = {
        {30, 20, &a},        // a's top-left corner
        {60, 40, &a},        // x = right, y = bottom of a: still a (a comes first)
        {61, 20, &panel},    // one past a's right edge, above over
        {180, 50, &b},       // b's bottom-right edge pixel
        {181, 50, &root},    // beyond it
        {120, 90, &panel},   // the panel's own bottom-right edge
        {200, 120, &root},   // the root's edge
        {201, 60, nullptr},  // outside everything
    };
    for (const Case& c : cases) EXPECT_EQ(root.hit_test(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(Tree, OverlappingChildrenEarlierOneGetsTheClickLaterOneIsOnTop) {
    editor.mouse_down(55, 35, {true, false, false, false});   // inside both a and over
    EXPECT_EQ(events(), (Lines{"a down 25,15 left"}));
    editor.paint({0, 0, 200, 120});
    EXPECT_EQ(editor.pixels()[35 * 200 + 55], kGreen);   // over paints after a
    EXPECT_EQ(editor.pixels()[25 * 200 + 35], kRed);
}

TEST_F(Tree, ChildrenOnlyTouchingTheClipAreNotDrawnAndGetLocalClips) {
    // The clip ends exactly at a's left edge (window x 30): a is not drawn.
    editor.paint({0, 0, 30, 120});
    EXPECT_EQ(a.draws, 0);
    EXPECT_EQ(b.draws, 0);
    // One pixel further, a is drawn with a clip of its first column only.
    editor.paint({25, 25, 31, 28});
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(a.last_clip, (qor::Rect{0, 5, 1, 8}));
    EXPECT_EQ(over.draws, 0);
    // Rows: a clip ending at b's top edge (y 10) leaves b out.
    editor.paint({150, 0, 160, 10});
    EXPECT_EQ(b.draws, 0);
}

TEST_F(Tree, HiddenControlsAreNeitherDrawnNorHit) {
    a.visible = false;
    editor.paint({0, 0, 200, 120});
    EXPECT_EQ(a.draws, 0);
    EXPECT_EQ(over.draws, 1);
    // A hidden child lets the press fall through to its container, which ignores it.
    editor.mouse_down(35, 25, {true, false, false, false});
    EXPECT_EQ(editor.hover(), &panel);
    EXPECT_TRUE(events().empty());

    // A hidden container hides and disables its whole subtree.
    a.visible = true;
    panel.visible = false;
    over.draws = 0;
    editor.paint({0, 0, 200, 120});
    EXPECT_EQ(a.draws, 0);
    EXPECT_EQ(over.draws, 0);
    editor.mouse_down(35, 25, {true, false, false, false});
    EXPECT_EQ(editor.hover(), &root);
    EXPECT_TRUE(events().empty());
}

TEST_F(Tree, AControlUnderAContainerHiddenSinceTheLastMoveGetsNothing) {
    editor.mouse_move(35, 25, {});
    EXPECT_EQ(events(), (Lines{"a move 5,5"}));
    panel.visible = false;   // e.g. the editor switches pages under the pointer
    editor.mouse_move(36, 25, {});
    EXPECT_EQ(events(), (Lines{"a leave"}));
    EXPECT_EQ(editor.hover(), &root);
}

TEST_F(Tree, AddingAChildTwiceKeepsOneEntry) {
    panel.add(a);
    EXPECT_EQ(panel.children().size(), 2u);
    EXPECT_EQ(a.parent, &panel);
    // A control moved to another container follows its latest parent.
    qor::WidgetContainer other{editor, 0, 0, 10, 10};
    other.add(a);
    EXPECT_EQ(a.parent, &other);
    panel.clear();
    EXPECT_EQ(a.parent, &other);
    EXPECT_EQ(over.parent, nullptr);
    EXPECT_TRUE(panel.children().empty());
}

TEST_F(Tree, MovingFromOneControlToAnotherLeavesTheFirstBeforeTheSecondMoves) {
    editor.mouse_move(35, 25, {false, false, true, false});
    editor.mouse_move(150, 20, {false, false, false, true});
    EXPECT_EQ(events(), (Lines{"a move 5,5 shift", "a leave", "b move 10,10 ctrl"}));
    editor.mouse_move(35, 25, {});
    EXPECT_EQ(events(), (Lines{"b leave", "a move 5,5"}));
}

TEST_F(Tree, TheHoveredControlKeepsThePointerWhereASiblingOverlapsIt) {
    editor.mouse_move(65, 45, {});   // only over
    editor.mouse_move(55, 35, {});   // a and over overlap here: over keeps it
    EXPECT_EQ(events(), (Lines{"over move 15,15", "over move 5,5"}));
}

TEST_F(Tree, CaptureKeepsEveryEventAndTheReleaseRetestsThePointer) {
    a.captures = true;
    editor.mouse_down(35, 25, {true, false, false, false});
    editor.mouse_move(150, 20, {});   // over b, but a holds the mouse
    editor.mouse_move(-40, 300, {});  // outside the window
    editor.pointer_left();            // ignored while captured
    EXPECT_EQ(editor.capture(), &a);
    editor.mouse_up(-40, 300);
    EXPECT_EQ(editor.capture(), nullptr);
    EXPECT_EQ(events(), (Lines{"a down 5,5 left", "a move 120,0", "a move -70,280", "a up -70,280", "a leave"}));
    EXPECT_EQ(editor.hover(), nullptr);
}

TEST_F(Tree, ReleasingOverTheSameControlSendsNoLeave) {
    a.captures = true;
    editor.mouse_down(35, 25, {false, true, false, false});
    editor.mouse_up(36, 26);
    EXPECT_EQ(events(), (Lines{"a down 5,5 right", "a up 6,6"}));
}

TEST_F(Tree, PointerLeavingTheWindowLeavesTheHoveredControl) {
    editor.mouse_move(150, 20, {});
    EXPECT_TRUE(editor.tracking());
    editor.pointer_left();
    EXPECT_EQ(events(), (Lines{"b move 10,10", "b leave"}));
    EXPECT_EQ(editor.hover(), nullptr);
    EXPECT_FALSE(editor.tracking());
    editor.pointer_left();   // nothing hovered: nothing more
    EXPECT_TRUE(events().empty());
}

TEST_F(Tree, ADoubleClickArrivesInThePlatformsOrder) {
    const qor::MouseFlags left{true, false, false, false};
    editor.mouse_down(150, 20, left);
    editor.mouse_up(150, 20);
    editor.double_click(150, 20, left);
    editor.mouse_up(150, 20);
    EXPECT_EQ(events(), (Lines{"b down 10,10 left", "b up 10,10", "b double 10,10 left", "b up 10,10"}));
}

TEST_F(Tree, DragSendsDragOverAndDropsOnTheLastControlUnderThePointer) {
    const std::uint8_t mask_bytes[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    editor.mouse_down(35, 25, {true, false, false, false});
    a.start_drag(7, {mask_bytes, 4, 4, 4});
    editor.mouse_move(150, 20, {});
    editor.mouse_move(170, 30, {});
    editor.mouse_up(170, 30);
    EXPECT_EQ(events(), (Lines{"a down 5,5 left", "a leave", "b drag 10,10 payload 7", "b drag 30,20 payload 7",
                               "b drop 7", "b up 30,20"}));
    EXPECT_FALSE(editor.dragging());
    EXPECT_EQ(editor.drag_payload(), 0u);

    // Released where nothing takes drops, the drag simply ends.
    a.start_drag(9, {mask_bytes, 4, 4, 4});
    editor.mouse_move(190, 100, {});   // the root only
    editor.mouse_up(190, 100);
    EXPECT_EQ(events(), (Lines{"b leave"}));
    EXPECT_FALSE(editor.dragging());
    // A second start during a drag replaces the payload.
    a.start_drag(1, {mask_bytes, 4, 4, 4});
    b.start_drag(2, {mask_bytes, 2, 2, 4});
    EXPECT_EQ(editor.drag_payload(), 2u);
}

TEST_F(Tree, InvalidationIsInWindowCoordinates) {
    (void)editor.take_dirty();
    a.invalidate_rect(2, 3, 4, 5);
    EXPECT_EQ(editor.take_dirty(), (qor::Rect{32, 23, 36, 28}));
    a.set_position(0, 0);   // old area 30..60 x 20..40, new 20..50 x 10..30
    EXPECT_EQ(editor.take_dirty(), (qor::Rect{20, 10, 60, 40}));
    EXPECT_EQ(a.bounds, (qor::Rect{0, 0, 30, 20}));
    EXPECT_EQ(a.to_window(1, 2), (qor::Point{21, 12}));
}

TEST_F(Tree, TheOverlayIsHitFirstAndClosingItRepaintsItsArea) {
    Probe popup{editor, "popup", 100, 0, 60, 40, kGreen, log};   // over b's upper part
    editor.overlay = &popup;
    editor.mouse_move(150, 20, {});
    editor.mouse_move(150, 45, {});   // below the popup: the root's controls again
    EXPECT_EQ(events(), (Lines{"popup move 50,20", "popup leave", "b move 10,35"}));
    (void)editor.take_dirty();
    editor.mouse_move(110, 5, {});
    editor.close_overlay();
    EXPECT_EQ(editor.overlay, nullptr);
    EXPECT_EQ(editor.hover(), nullptr);
    EXPECT_EQ(editor.take_dirty(), (qor::Rect{100, 0, 160, 40}));
    editor.paint({0, 0, 200, 120});
    EXPECT_EQ(popup.draws, 0);
}

TEST(ControlTree, BackgroundPainterRestoresTheClipBeforeTheChildren) {
    qor::Editor editor{40, 30};
    EventLog log;
    qor::ColorImage background{40, 30, std::vector<std::uint32_t>(40 * 30)};
    for (std::size_t i = 0; i < background.pixels.size(); ++i) background.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    Morvane::WidgetContainer root{editor, 0, 0, 40, 30};
    // The panel shows the image's block from (10, 5) on.
    Morvane::WidgetContainer panel{editor, 4, 4, 20, 20};
    panel.background = Morvane::ImageCopyPainter{&background, 10, 5};
    Probe child{editor, "child", 2, 2, 4, 4, kRed, log};
    root.add(panel);
    panel.add(child);
    editor.root = &root;
    editor.paint({5, 5, 12, 12});
    const auto at = [&](int x, int y) { return editor.pixels()[y * 40 + x]; };
    EXPECT_EQ(at(5, 5), background.pixels[(5 - 4 + 5) * 40 + (5 - 4 + 10)]);
    EXPECT_EQ(at(11, 11), background.pixels[(11 - 4 + 5) * 40 + (11 - 4 + 10)]);
    EXPECT_EQ(at(7, 7), kRed);
    EXPECT_EQ(at(12, 12), qor::Window::kBackground);   // outside the clip: untouched
    EXPECT_EQ(at(4, 4), qor::Window::kBackground);
}

TEST(InplaceFunction, HoldsItsCallableInPlaceAndDestroysItWhenRebound) {
    int destroyed = 0;
    struct Counted {
        int* destroyed;
        int base;
        int operator()(int x) const { return base + x; }
        ~Counted() { ++*destroyed; }
    };
    {
        qor::InplaceFunction<int(int)> f;
        EXPECT_FALSE(f);
        f = Counted{&destroyed, 10};
        destroyed = 0;   // the temporary
        EXPECT_TRUE(f);
        EXPECT_EQ(f(5), 15);
        f = Counted{&destroyed, 20};   // the old callable and the temporary go
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(f(5), 25);
        // State captured by value stays with the callable.
        int calls = 0;
        qor::InplaceFunction<void()> g = [&calls, n = 3]() mutable { calls += n++; };
        g();
        g();
        EXPECT_EQ(calls, 7);
    }
    EXPECT_EQ(destroyed, 3);
}

} // namespace
