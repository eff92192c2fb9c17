// Counts the heap allocations of painting and of routing mouse events through
// a control tree that looks like the editor's: a background-painting root, a
// panel, knob-like controls with stored path cells and text, a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <poll.h>

#include <X11/Xlib.h>

#include "allocation_counter.h"
#include "framework/gui/editor.h"
#include "framework/gui/path.h"
#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "framework/gui/toolkit_font.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/common/widget_container.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/dropdowns/image_dropdown_widget.h"
#include "widgets/labels/image_widget.h"
#include "widgets/labels/label_widget.h"
#include "widgets/menus/grid_menu.h"
#include "widgets/painters/opaque_image_painter.h"
#include "widgets/painters/panel_painter.h"
#include "widgets/painters/tinted_mask_painter.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

using allocation_counter::allocations;
using allocation_counter::counting;

namespace {

// A knob: a stored ring, a value label, a capture while dragged, a tooltip.
class Knob : public qor::Control {
public:
    Knob(qor::Editor& editor, std::int32_t x, std::int32_t y) : Control(editor, x, y, 48, 60) {
        qor::Stroker s;
        s.set_width(2.0f);
        // The arc runs over 49 points from 2.356 to 7.068 radians, three quarters of a turn with
        // the gap at the bottom: i = 0 gives about (9.9, 38.1), i = 24 the top at (24, 4). Only
        // the first point is a move_to, so the rest join into one line.
        for (int i = 0; i <= 48; ++i) {
            const float t = 2.356f + 4.712f * static_cast<float>(i) / 48.0f;
            s.add_vertex(24.0f + 20.0f * std::cos(t), 24.0f + 20.0f * std::sin(t),
                         i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
        }
        // The path is built and sorted once here, so draw() only renders stored cells; building it
        // in draw() would put the stroker's work into every counted paint.
        qor::add_path(ring_, s);
        ring_.sort();
    }
    void draw(qor::Canvas canvas, qor::Rect clip) override {
        ring_.render(canvas, &clip, pressed_ ? 0xFFFFFFFF : 0xFFD94A34);
        qor::draw_text(canvas, qor::toolkit_font(), 4, 46, 0xFFF1EADD, "Cutoff");
    }
    void on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) override {
        pressed_ = true;
        // The capture keeps moves and the release coming to this knob after the pointer has left
        // its 48 by 60 area; on_mouse_up gives it back.
        capture_mouse();
        // The tooltip takes window coordinates, so the local point (24, 72), centred and 12 pixels
        // below the knob, is converted first.
        const qor::Point anchor = to_window(width() / 2, height() + 12);
        editor.tooltip.show("440.0 Hz", anchor.x, anchor.y);
        invalidate();
    }
    void on_mouse_move(std::int32_t, std::int32_t y, qor::MouseFlags) override {
        if (!pressed_) return;
        // Odd and even y give different texts, so a drag in steps of 3 changes the tooltip's text
        // on each move and not just its position.
        editor.tooltip.show(y & 1 ? "441.0 Hz" : "442.5 Hz", 0, 0);
        editor.control_changed(7);
        invalidate();
    }
    void on_mouse_up(std::int32_t, std::int32_t) override {
        pressed_ = false;
        release_mouse();
        invalidate();
    }
    void on_mouse_leave() override { editor.tooltip.hide(); }
    void on_double_click(std::int32_t, std::int32_t, qor::MouseFlags) override { invalidate(); }
    void on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t) override { invalidate(); }

private:
    qor::Rasterizer ring_;
    bool pressed_ = false;
};

// A drag source and drop target.
class Handle : public qor::Control {
public:
    Handle(qor::Editor& editor, std::int32_t x, std::int32_t y) : Control(editor, x, y, 20, 20), mask_(20 * 20, 200) {}
    void draw(qor::Canvas canvas, qor::Rect clip) override { qor::fill_rect(canvas, clip, 0xFF2E7599); }
    // The drag picture is passed as a pointer into mask_, 20 by 20 with a row stride of 20.
    // Keeping the bytes in a member means a drag needs no new buffer here, and they stay valid as
    // long as the control does.
    void on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) override { start_drag(3, {mask_.data(), 20, 20, 20}); }
    void on_drag_over(std::int32_t, std::int32_t, std::uint32_t) override { invalidate(); }
    void on_drop(std::uint32_t) override { invalidate(); }

private:
    std::vector<std::uint8_t> mask_;
};

// A window with a panel of twelve knobs and one drag handle beside it. The order of the members
// matters: the editor and the background are built before the controls and painters that refer to
// them, and destroyed after them.
struct EditorLikeTree {
    static constexpr int kWidth = 420, kHeight = 260;
    qor::Editor editor{kWidth, kHeight};
    qor::ColorImage background{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, 0xFF2E3236)};
    Morvane::WidgetContainer root{editor, 0, 0, kWidth, kHeight};
    Morvane::WidgetContainer panel{editor, 10, 10, 400, 200};
    std::vector<std::unique_ptr<Knob>> knobs;
    Handle handle{editor, 360, 220};

    EditorLikeTree() {
        root.background = Morvane::ImageCopyPainter{&background};
        // The offset 10, 10 equals the panel's own position in the window, so its part of the
        // picture lines up with what the root paints around it.
        panel.background = Morvane::ImageCopyPainter{&background, 10, 10};
        for (int i = 0; i < 12; ++i) {
            // Two rows of six, in panel coordinates: i = 7 lands at (74, 100). The panel is given
            // a reference to the knob, which stays valid when the vector grows because the vector
            // holds pointers.
            knobs.push_back(std::make_unique<Knob>(editor, 10 + (i % 6) * 64, 10 + (i / 6) * 90));
            panel.add(*knobs.back());
        }
        root.add(panel);
        root.add(handle);
        editor.root = &root;
    }

    // A press-drag-release on a knob, a drag from the handle onto a knob, wheel notches and a double click.
    void gestures() {
        const qor::MouseFlags left{true, false, false, false};
        editor.mouse_move(40, 40, {});
        editor.mouse_down(40, 40, left);
        // 34 moves from y = 40 to 139. The first knob ends at y = 80 in the window, so the later
        // ones reach it only through its capture.
        for (int y = 40; y < 140; y += 3) editor.mouse_move(42, y, {false, false, y % 2 == 0, false});
        // The pointer goes outside the 420 by 260 window and leaves it with the button still down,
        // so the release too arrives from outside.
        editor.mouse_move(-30, 400, {});
        editor.pointer_left();
        editor.mouse_up(-30, 400);
        editor.mouse_move(365, 225, {});
        editor.mouse_down(365, 225, left);
        // 48 moves from x = 365 down to 36, with y wandering between 60 and 99 across the knobs;
        // the release at (30, 60) is over the first knob.
        for (int x = 365; x > 30; x -= 7) editor.mouse_move(x, 60 + x % 40, {});
        editor.mouse_up(30, 60);
        for (int i = 0; i < 10; ++i) editor.wheel(100, 50, i % 3 ? 120 : -60, qor::key_state::ctrl);
        editor.mouse_down(100, 50, left);
        editor.mouse_up(100, 50);
        // The double click stands in for the second press, so it is followed by a release of its
        // own.
        editor.double_click(100, 50, left);
        editor.mouse_up(100, 50);
        editor.pointer_left();
    }
};

TEST(GuiAllocation, PaintingAndRoutingNeverAllocate) {
    EditorLikeTree tree;
    // Warm-up: the first paint sizes the rasterizers' row buffers, the font loads.
    tree.editor.paint({0, 0, tree.kWidth, tree.kHeight});
    // One uncounted round of gestures and a repaint of what they invalidated, so that buffers
    // which grow on first use have their size before counting starts.
    tree.gestures();
    tree.editor.paint(tree.editor.take_dirty());

    // The count is cleared before counting is switched on, and switched off again before the
    // expectation, so that only the loop is measured and not the test framework.
    allocations = 0;
    counting = true;
    for (int round = 0; round < 20; ++round) {
        tree.gestures();
        tree.editor.paint(tree.editor.take_dirty());
        // The full repaint follows the partial one, so both small clips and the whole window are
        // covered in each round.
        tree.editor.paint({0, 0, tree.kWidth, tree.kHeight});
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST(GuiAllocation, TheTickAndEventPathOnTheServerNeverAllocate) {
    const char* display = std::getenv("MORVANE_TEST_DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "No test display (MORVANE_TEST_DISPLAY): scripts/test starts one with Xvfb";
    // open() below is given only a window id, so the environment has to name the test server
    // before the editor connects to it.
    setenv("DISPLAY", display, 1);
    EditorLikeTree tree;
    Display* host = XOpenDisplay(display);
    ASSERT_NE(host, nullptr);
    const ::Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, tree.kWidth, tree.kHeight, 0, 0, 0);
    XMapWindow(host, parent);
    // Xlib buffers requests. The parent was made on this connection, and without the sync the
    // editor's own connection could refer to a window the server does not know yet.
    XSync(host, False);
    ASSERT_TRUE(tree.editor.open(parent));
    auto host_loop = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // Waits at most 2 ms for the editor's connection and dispatches only when something
            // can be read; a quiet server still gets its gestures and tick. The pollfd is on the
            // stack, so the loop itself adds nothing to the count.
            pollfd fd{tree.editor.event_fd(), POLLIN, 0};
            if (poll(&fd, 1, 2) > 0) tree.editor.dispatch_events();
            tree.gestures();
            tree.editor.tick();
        }
    };
    host_loop(10);   // warm-up: exposure, the tooltip's window and buffer

    allocations = 0;
    counting = true;
    host_loop(30);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // The editor closes first: destroying the parent also destroys the windows inside it, and the
    // editor would then be closing one that is gone.
    tree.editor.close();
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}

// Every discrete widget on a bordered panel, hovered, pressed and repainted.
struct DiscreteWidgets {
    static constexpr int kWidth = 700, kHeight = 300;
    qor::Editor editor{kWidth, kHeight};
    const qor::BitmapFont& font = qor::toolkit_font();
    // The mask and the face are declared ahead of the widgets because these are constructed with
    // views of them and pointers to them.
    qor::MaskImage mask{24, 24, std::vector<std::uint8_t>(24 * 24, 160)};
    qor::ColorImage face{48, 24, std::vector<std::uint32_t>(48 * 24, 0xFF2D7786)};
    Morvane::WidgetContainer root{editor, 0, 0, kWidth, kHeight};
    Morvane::Button button{editor, 10, 10, 30, 30, mask.view(), 0xFF8C8C8A, 0xFFF1EADD};
    Morvane::ToggleButton toggle{editor, 50, 10, 48, 24, 1, Morvane::OpaqueImagePainter{&face},
                                 Morvane::TintedMaskPainter{mask.view(), 0xFFBDDBDB}};
    // The text holds a valid two-byte UTF-8 character (C3 84) and the byte FF, which never occurs
    // in UTF-8, so painting malformed text is counted as well.
    Morvane::LabelWidget label{editor, 110, 10, 100, 16, font, 0xFFE1E1E0, Morvane::LabelWidget::Alignment::centre,
                               "Osc \xC3\x84 \xFF"};
    Morvane::ImageWidget image{editor, 220, 10, mask.view(), 2, 0xFF44EEFF, 0xFF314047};
    Morvane::SwitchControl vertical{editor, 240, 10, 30, 40, 2, mask.view(), 2};
    // The two painters share the 48 pixel wide face: the first starts at its left edge, the second
    // 24 pixels in, at its right half.
    Morvane::HSwitchControl horizontal{editor, 280, 10, 24, 3, 24, 2, 2, Morvane::ImageCopyPainter{&face},
                                       Morvane::ImageCopyPainter{&face, 24, 0}};
    Morvane::DropdownWidget dropdown{editor, 340, 10, 150, 22, 4, font, mask.view(), true};
    Morvane::ImageDropdownWidget image_dropdown{editor, 500, 10, 100, 22, 5, font, mask.view(), mask.view()};
    Morvane::WidgetContainer panel{editor, 10, 60, 680, 230};
    Morvane::GridSwitch grid{editor, 4, 4, 6, 5, mask.view()};
    Morvane::GridMenu menu{editor, 370, 4, 300, 200, 7, font};

    DiscreteWidgets() {
        panel.background = Morvane::PanelPainter{680, 230, mask.view()};
        dropdown.set_items({"Sine", "Saw", "Square"});
        dropdown.set_override_text("INIT");
        image_dropdown.set_items({"Serial", "Parallel", "Split"});
        menu.set_items({"Init", "Bass", "Lead", "Pad", "Keys", "Strings \xE9"});
        // The list's type is spelled out because pointers to different widget classes have no
        // common type to deduce.
        for (qor::Control* c : std::initializer_list<qor::Control*>{&button, &toggle, &label, &image, &vertical,
                                                                    &horizontal, &dropdown, &image_dropdown})
            root.add(*c);
        panel.add(grid);
        panel.add(menu);
        root.add(panel);
        editor.root = &root;
    }

    // The pointer across every widget, a press on each (the dropdowns on their arrows).
    void gestures() {
        const qor::MouseFlags left{true, false, false, false};
        // 140 moves with y between 20 and 45, which is the row of widgets above the panel; the
        // panel starts at y = 60 and is reached by the presses below.
        for (int x = 0; x < kWidth; x += 5) editor.mouse_move(x, 20 + x % 30, {});
        // Points are in window coordinates. The menu, at (370, 4) in a panel at (10, 60), begins
        // at (380, 64), so (400, 70) and (550, 100) fall inside it.
        for (qor::Point p : {qor::Point{20, 20}, {60, 20}, {250, 45}, {290, 20}, {470, 20}, {485, 20}, {20, 150},
                             {300, 100}, {400, 30}, {400, 70}, {550, 100}})
            editor.mouse_down(p.x, p.y, left), editor.mouse_up(p.x, p.y);
        editor.pointer_left();
    }
};

TEST(GuiAllocation, TheDiscreteWidgetsPaintAndRespondWithoutAllocating) {
    DiscreteWidgets widgets;
    widgets.editor.paint({0, 0, widgets.kWidth, widgets.kHeight});
    widgets.gestures();

    allocations = 0;
    counting = true;
    for (int round = 0; round < 10; ++round) {
        widgets.gestures();
        widgets.editor.paint(widgets.editor.take_dirty());
        widgets.editor.paint({0, 0, widgets.kWidth, widgets.kHeight});
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
