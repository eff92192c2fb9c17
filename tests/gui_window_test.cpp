// The window's platform-independent logic without a display: the dirty
// rectangle, the wheel accumulator, the drag image and the painting order.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/editor.h"
#include "gui_probe.h"

namespace {

using gui_test::EventLog;
using gui_test::Probe;
using Lines = std::vector<std::string>;

TEST(WindowDirtyRectangle, ManyInvalidationsGiveOnePaintOfTheirBoundingRectangle) {
    qor::Editor editor{300, 200};
    EventLog log;
    Probe p{editor, "p", 0, 0, 300, 200, 0xFF102030, log};
    editor.root = &p;
    EXPECT_TRUE(editor.take_dirty().empty());   // nothing asked: nothing to paint
    editor.add_dirty({10, 20, 30, 40});
    editor.add_dirty({100, 5, 110, 15});
    editor.add_dirty({50, 50, 50, 90});   // empty: adds nothing
    editor.add_dirty({-5, 150, 0, 160});
    EXPECT_EQ(editor.take_dirty(), (qor::Rect{-5, 5, 110, 160}));
    EXPECT_TRUE(editor.take_dirty().empty());
}

TEST(WindowDirtyRectangle, APaintCoversOnlyItsAreaOfTheWindow) {
    qor::Editor editor{64, 48};
    EventLog log;
    Probe p{editor, "p", 0, 0, 64, 48, 0xFF102030, log};
    editor.root = &p;
    editor.paint({60, 40, 100, 100});   // reaches past the window: only the window's part
    EXPECT_EQ(p.last_clip, (qor::Rect{60, 40, 64, 48}));
}

struct WheelCase {
    const char* name;
    std::vector<std::int32_t> deltas;
    Lines events;
    std::int32_t remainder;
};

class WindowWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WindowWheel, AccumulatesNotches) {
    const WheelCase& c = GetParam();
    qor::Editor editor{100, 100};
    EventLog log;
    Probe p{editor, "p", 0, 0, 100, 100, 0, log};
    editor.root = &p;
    for (std::int32_t d : c.deltas) editor.wheel(10, 20, d, qor::key_state::shift);
    EXPECT_EQ(log.lines, c.events);
    EXPECT_EQ(editor.wheel_remainder(), c.remainder);
}

INSTANTIATE_TEST_SUITE_P(
    Deltas, WindowWheel,
    ::testing::Values(WheelCase{"one_notch", {120}, {"p wheel 10,20 steps 1 keys 4"}, 0},
                      WheelCase{"two_halves", {60, 60}, {"p wheel 10,20 steps 1 keys 4"}, 0},
                      WheelCase{"two_notches_down", {-240}, {"p wheel 10,20 steps -2 keys 4"}, 0},
                      WheelCase{"rest_kept", {200}, {"p wheel 10,20 steps 1 keys 4"}, 80},
                      WheelCase{"below_a_notch", {119}, {}, 119},
                      WheelCase{"negative_rest_keeps_its_sign", {-250}, {"p wheel 10,20 steps -2 keys 4"}, -10},
                      WheelCase{"direction_change_cancels", {100, -100, -119}, {}, -119},
                      WheelCase{"rest_completes_later", {200, 40}, {"p wheel 10,20 steps 1 keys 4",
                                                                    "p wheel 10,20 steps 1 keys 4"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A 6 x 4 drag mask on a 40 x 30 window: where the image is drawn.
struct DragCase {
    std::int32_t pointer_x, pointer_y;
    bool drawn;
};

class WindowDragImage : public ::testing::TestWithParam<DragCase> {};

TEST_P(WindowDragImage, IsDrawnOnlyWhollyInsideTheWindow) {
    const DragCase& c = GetParam();
    qor::Editor editor{40, 30};
    EventLog log;
    Probe p{editor, "p", 0, 0, 40, 30, 0xFF000000, log};
    editor.root = &p;
    const std::vector<std::uint8_t> mask(6 * 4, 255);
    p.start_drag(3, {mask.data(), 6, 4, 6});
    editor.mouse_move(c.pointer_x, c.pointer_y, {});
    // The image's corner: the pointer minus half the mask.
    EXPECT_EQ(editor.drag_position(), (qor::Point{c.pointer_x - 3, c.pointer_y - 2}));
    editor.paint({0, 0, 40, 30});
    const auto count = std::count(editor.pixels(), editor.pixels() + 40 * 30, qor::Window::kDragColour);
    EXPECT_EQ(count, c.drawn ? 24 : 0);
    // The drop happens wherever the image was.
    editor.mouse_up(c.pointer_x, c.pointer_y);
    EXPECT_EQ(log.lines.back(), "p up " + std::to_string(c.pointer_x) + "," + std::to_string(c.pointer_y));
    EXPECT_EQ(log.lines[log.lines.size() - 2], "p drop 3");
}

INSTANTIATE_TEST_SUITE_P(Edges, WindowDragImage,
                         ::testing::Values(DragCase{20, 15, true},    // in the middle
                                           DragCase{3, 2, true},      // at the top-left corner
                                           DragCase{2, 15, false},    // one past the left edge
                                           DragCase{20, 1, false},    // one past the top edge
                                           DragCase{36, 15, true},    // right edge one pixel short of the window's
                                           DragCase{37, 15, false},   // reaching the window's right edge
                                           DragCase{20, 27, true},
                                           DragCase{20, 28, false})); // reaching the bottom edge

TEST(WindowPaint, RootThenOverlayThenDragImage) {
    qor::Editor editor{40, 30};
    EventLog log;
    Probe root{editor, "root", 0, 0, 40, 30, 0xFF111111, log};
    Probe popup{editor, "popup", 10, 10, 10, 10, 0xFF222222, log};
    editor.root = &root;
    editor.overlay = &popup;
    const std::vector<std::uint8_t> mask(4 * 4, 255);
    root.start_drag(1, {mask.data(), 4, 4, 4});
    editor.mouse_move(15, 15, {});   // the image at (13, 13), over the popup
    editor.paint({0, 0, 40, 30});
    const auto at = [&](int x, int y) { return editor.pixels()[y * 40 + x]; };
    EXPECT_EQ(at(5, 5), 0xFF111111u);
    EXPECT_EQ(at(11, 11), 0xFF222222u);
    EXPECT_EQ(at(14, 14), qor::Window::kDragColour);

    // The root is called even for an area it does not meet; the overlay only when it overlaps.
    root.draws = popup.draws = 0;
    editor.paint({0, 0, 5, 5});
    EXPECT_EQ(root.draws, 1);
    EXPECT_EQ(popup.draws, 0);
    popup.visible = false;
    editor.paint({0, 0, 40, 30});
    EXPECT_EQ(popup.draws, 0);
}

TEST(WindowPaint, NothingIsClearedBeforeTheRootPaints) {
    qor::Editor editor{8, 8};
    EXPECT_EQ(editor.pixels()[0], 0xFF000000u);
    editor.paint({0, 0, 8, 8});   // no root: the buffer stays as it was
    EXPECT_EQ(std::count(editor.pixels(), editor.pixels() + 64, 0xFF000000u), 64);
}

TEST(WindowLifecycle, CloseWithoutOpenIsHarmless) {
    qor::Editor editor{10, 10};
    EXPECT_FALSE(editor.is_open());
    EXPECT_EQ(editor.event_fd(), -1);
    editor.close();
    editor.close();
    editor.tick();
    editor.dispatch_events();
}

// Any thread may ask for a repaint while the user-interface thread paints.
TEST(GuiConcurrency, InvalidationsFromOtherThreadsAllReachAPaint) {
    qor::Editor editor{256, 256};
    EventLog log;
    Probe p{editor, "p", 0, 0, 256, 256, 0xFF333333, log};
    editor.root = &p;
    const auto area = [](int t, int i) {
        const int x = (i * 7 + t * 31) % 240, y = (i * 13 + t * 17) % 240 + 3;
        return qor::Rect{x, y, x + 6, y + 6};
    };
    qor::Rect asked{};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 2000; ++i) asked = qor::united(asked, area(t, i));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) editor.add_dirty(area(t, i));
        });
    qor::Rect seen{};
    go = true;
    for (int i = 0; i < 200; ++i) {
        const qor::Rect r = editor.take_dirty();
        editor.paint(r);
        seen = qor::united(seen, r);
    }
    for (auto& t : threads) t.join();
    seen = qor::united(seen, editor.take_dirty());
    EXPECT_EQ(seen, asked);
}

} // namespace
