// The discrete widgets' faces at chosen pixels: where each drawing rule puts
// its colour and where it must stop.
#include <gtest/gtest.h>

#include <vector>

#include "framework/gui/pixels.h"
#include "framework/gui/toolkit_font.h"
#include "widget_test_support.h"
#include "widgets/common/widget_container.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/dropdowns/image_dropdown_widget.h"
#include "widgets/labels/image_widget.h"
#include "widgets/painters/opaque_image_painter.h"
#include "widgets/painters/panel_painter.h"
#include "widgets/painters/tinted_mask_painter.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/switch_control.h"

namespace {

using widget_test::Bench;
using widget_test::kNoKeys;

constexpr std::uint32_t kBlack = qor::Window::kBackground;

qor::MaskImage solid_mask(std::uint64_t width, std::uint64_t height, std::uint8_t value = 255) {
    return {width, height, std::vector<std::uint8_t>(width * height, value)};
}

struct Probe {
    std::int32_t x, y;   // window pixels
    std::uint32_t colour;
    const char* what;
};

// Paints the whole window over black, as a panel's background would lie
// under the widgets (soft corners blend with what is under them), and
// compares the probed pixels.
void expect_pixels(Bench& bench, std::initializer_list<Probe> probes) {
    qor::fill_rect(bench.editor.canvas(), {0, 0, 10000, 10000}, kBlack);
    bench.pixel(0, 0);
    for (const Probe& p : probes)
        EXPECT_EQ(bench.editor.pixels()[p.y * bench.editor.width + p.x], p.colour) << p.what << " at " << p.x << ", " << p.y;
}

TEST(DiscretePixels, GridSwitchLightsTheSelectedCellUnderCentredIcons) {
    Bench bench(500, 300);
    qor::MaskImage icons = solid_mask(20, 50);   // five icons of 20 x 10
    Morvane::GridSwitch grid(bench.editor, 10, 10, 1, 5, icons.view());
    bench.add(grid);
    grid.set_selected(4);
    // Cell 4 is column 1, row 1: (130, 73) in the window; its icon at (+50, +26).
    expect_pixels(bench, {
        {130, 73, 0xFF2E7599, "selected cell's corner"},
        {249, 135, 0xFF2E7599, "selected cell's far corner"},
        {180, 99, 0xFFF1EADD, "icon on the selected cell"},
        {199, 108, 0xFFF1EADD, "icon's last pixel"},
        {179, 99, 0xFF2E7599, "left of the icon"},
        {180, 98, 0xFF2E7599, "above the icon"},
        {200, 108, 0xFF2E7599, "right of the icon"},
        {180, 109, 0xFF2E7599, "below the icon"},
        {10, 10, kBlack, "a cell not selected"},
        {60, 36, 0xFFF1EADD, "icon 0"},
        {300, 99, kBlack, "no sixth icon"},
    });
}

TEST(DiscretePixels, SwitchControlDrawsEachLabelFromItsRowsInItsColour) {
    Bench bench;
    // Three labels of 10 x 10; label i has ink in its row i only, so a
    // label drawn from the wrong rows shows.
    qor::MaskImage strip = solid_mask(10, 30, 0);
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 10; ++x) strip.bytes[static_cast<std::size_t>(i * 10 + i) * 10 + x] = 255;
    Morvane::SwitchControl sw(bench.editor, 50, 50, 40, 60, 1, strip.view(), 3);
    bench.add(sw);
    sw.set_selected(1);
    // Label i lands at x = (40 - 10) / 2 = 15, y = (60 - 30) / 6 + i * 20 = 5 + 20 i.
    expect_pixels(bench, {
        {65, 55, 0xFF666665, "label 0, row 0"},
        {65, 76, 0xFFBDDBDB, "label 1 (selected), row 1"},
        {74, 76, 0xFFBDDBDB, "label 1's last column"},
        {75, 76, kBlack, "right of label 1"},
        {64, 76, kBlack, "left of label 1"},
        {65, 75, kBlack, "label 1, row 0"},
        {65, 97, 0xFF666665, "label 2, row 2"},
    });
}

TEST(DiscretePixels, FramedDropdownWellFrameArrowAndHover) {
    Bench bench;
    qor::MaskImage arrow = solid_mask(8, 8);
    Morvane::DropdownWidget dropdown(bench.editor, 10, 20, 100, 22, 1, qor::toolkit_font(), arrow.view());
    bench.add(dropdown);
    const std::uint32_t soft_corner = qor::blend_mask(kBlack, 0xFFF1EADD, 192);
    // The arrow's lower half (8 x 4) at (100 - 8 - 6, (22 - 4) / 2) = (86, 9).
    expect_pixels(bench, {
        {12, 22, 0xFF161A1F, "well's first pixel"},
        {107, 39, 0xFF161A1F, "well's last pixel"},
        {10, 20, soft_corner, "frame corner"},
        {109, 41, soft_corner, "opposite frame corner"},
        {11, 20, 0xFFF1EADD, "frame top"},
        {10, 30, 0xFFF1EADD, "frame left"},
        {11, 21, kBlack, "between frame and well"},
        {96, 29, 0xFF96B2B2, "arrow at rest"},
        {103, 32, 0xFF96B2B2, "arrow's last pixel"},
        {95, 29, 0xFF161A1F, "left of the arrow"},
        {96, 33, 0xFF161A1F, "below the arrow"},
    });
    bench.editor.mouse_move(30, 30, kNoKeys);
    expect_pixels(bench, {
        {12, 22, 0xFF2E7599, "hovered well"},
        {107, 39, 0xFF2E7599, "hovered well's last pixel"},
        {11, 20, 0xFFF1EADD, "frame top"},
        {96, 29, 0xFFFFFFFF, "arrow lit"},
    });
}

TEST(DiscretePixels, SpinArrowsLightWithTheirZone) {
    Bench bench;
    qor::MaskImage arrow = solid_mask(8, 8);
    Morvane::DropdownWidget dropdown(bench.editor, 10, 20, 100, 22, 1, qor::toolkit_font(), arrow.view(), true);
    bench.add(dropdown);
    // Halves of 4 x 8 at x = 100 - 32 + 6 = 74 and 100 - 16 + 6 = 90, y = (22 - 8) / 2 = 7.
    struct Case {
        std::int32_t pointer_x;   // local; -1: away
        std::uint32_t previous, next;
    };
    const Case cases[] = {
        {-1, 0xFF96B2B2, 0xFF96B2B2},
        {20, 0xFFFFFFFF, 0xFFFFFFFF},
        {70, 0xFFFFFFFF, 0xFF96B2B2},
        {90, 0xFF96B2B2, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer_x);
        bench.editor.mouse_move(c.pointer_x < 0 ? 300 : 10 + c.pointer_x, 30, kNoKeys);
        expect_pixels(bench, {
            {84, 27, c.previous, "previous arrow"},
            {87, 34, c.previous, "previous arrow's last pixel"},
            {88, 27, c.pointer_x == 20 ? 0xFF2E7599 : 0xFF161A1F, "between the arrows"},
            {100, 27, c.next, "next arrow"},
            {103, 34, c.next, "next arrow's last pixel"},
        });
    }
}

TEST(DiscretePixels, ImageDropdownShowsTheSelectedFrame) {
    Bench bench;
    qor::MaskImage arrow = solid_mask(8, 8);
    // Three frames of 12 x 6; frame i has ink in its row i only.
    qor::MaskImage frames = solid_mask(12, 18, 0);
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 12; ++x) frames.bytes[static_cast<std::size_t>(i * 6 + i) * 12 + x] = 255;
    Morvane::ImageDropdownWidget dropdown(bench.editor, 10, 20, 100, 22, 1, qor::toolkit_font(), arrow.view(),
                                          frames.view());
    bench.add(dropdown);
    dropdown.set_items({"Serial", "Parallel", "Split"});
    dropdown.select(2);
    // The frame at (6, (22 - 6) / 2) = (6, 8); frame 2's ink is its row 2.
    expect_pixels(bench, {
        {16, 28, 0xFF161A1F, "frame 2, row 0"},
        {16, 30, 0xFFE1E1E0, "frame 2, row 2"},
        {27, 30, 0xFFE1E1E0, "the row's last pixel"},
        {28, 30, 0xFF161A1F, "past the frame"},
    });
}

TEST(DiscretePixels, ImageWidgetRewritesItsFrameOverItsBackground) {
    Bench bench;
    qor::MaskImage strip = solid_mask(4, 6, 0);
    strip.bytes[3 * 4 + 1] = 255;   // frame 1, row 0, column 1
    strip.bytes[3 * 4 + 2] = 128;   // and column 2
    Morvane::ImageWidget image(bench.editor, 20, 20, strip.view(), 2, 0xFF70C2C2, 0xFF314047);
    bench.add(image);
    ASSERT_EQ(image.height(), 3);
    bench.editor.take_dirty();
    image.set_frame(1);
    EXPECT_EQ(bench.editor.take_dirty(), (qor::Rect{20, 20, 24, 23})) << "the new frame is shown";
    expect_pixels(bench, {
        {20, 20, 0xFF314047, "background"},
        {21, 20, 0xFF70C2C2, "ink"},
        {22, 20, qor::blend_mask(0xFF314047, 0xFF70C2C2, 128), "half ink over the background"},
        {21, 21, 0xFF314047, "frame 1, row 1"},
        {24, 20, kBlack, "outside"},
    });
    // A frame the strip does not have shows nothing (rather than rows from past the strip).
    for (std::int32_t missing : {2, -1}) {
        SCOPED_TRACE(missing);
        image.set_frame(missing);
        expect_pixels(bench, {{20, 20, kBlack, "nothing drawn"}, {23, 22, kBlack, "nothing drawn"}});
    }
}

TEST(DiscretePixels, ToggleButtonPaintsItsStateWithTheBoundPainterAtItsOffset) {
    Bench bench;
    const qor::ColorImage off{4, 2, {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444,
                                     0xFF555555, 0xFF666666, 0xFF777777, 0xFF888888}};
    qor::MaskImage on = solid_mask(4, 2);
    on.bytes[1] = 0;
    on.bytes[2] = 128;
    Morvane::ToggleButton toggle(bench.editor, 30, 40, 10, 6, 1, Morvane::OpaqueImagePainter{&off},
                                 Morvane::TintedMaskPainter{on.view(), 0xFF2D7786}, qor::Point{2, 3});
    bench.add(toggle);
    expect_pixels(bench, {
        {32, 43, 0xFF111111, "off image's first pixel at the offset"},
        {35, 44, 0xFF888888, "its last pixel"},
        {31, 43, kBlack, "left of the offset"},
    });
    bench.click(33, 42);
    expect_pixels(bench, {
        {32, 43, 0xFF2D7786, "on mask, solid"},
        {33, 43, kBlack, "on mask, clear"},
        {34, 43, qor::blend_mask(kBlack, 0xFF2D7786, 128), "on mask, half"},
    });
}

TEST(DiscretePixels, PanelPainterInteriorBorderAndCorners) {
    Bench bench;
    // A corner mask whose quadrants differ, so a misplaced corner shows.
    qor::MaskImage corners = solid_mask(10, 10, 255);
    corners.bytes[0] = 0;                 // top-left: its outer pixel stays clear
    corners.bytes[1 * 10 + 1] = 128;      // a soft pixel outside the interior
    corners.bytes[3 * 10 + 3] = 128;      // and one over it
    corners.bytes[4 * 10 + 4] = 0;        // and an inner pixel shows the interior
    corners.bytes[0 * 10 + 9] = 0;        // top-right's outer pixel
    corners.bytes[9 * 10 + 0] = 64;       // bottom-left's outer pixel
    Morvane::WidgetContainer panel(bench.editor, 40, 30, 60, 40);
    panel.background = Morvane::PanelPainter{60, 40, corners.view()};
    bench.add(panel);
    const std::uint32_t raised = 0xFF314047, border = 0xFF98AEB2;

    // First only an inner block: the border bands lie outside it.
    bench.editor.paint({50, 40, 90, 60});
    auto at = [&](std::int32_t x, std::int32_t y) { return bench.editor.pixels()[y * bench.editor.width + x]; };
    EXPECT_EQ(at(50, 40), raised);
    EXPECT_EQ(at(89, 59), raised);
    EXPECT_EQ(at(49, 40), kBlack) << "outside the requested block";
    EXPECT_EQ(at(60, 30), kBlack) << "the top band was not requested";

    expect_pixels(bench, {
        {40, 30, kBlack, "top-left outer pixel (mask 0)"},
        {41, 31, qor::blend_mask(kBlack, border, 128), "soft corner pixel outside the interior"},
        {43, 33, qor::blend_mask(raised, border, 128), "soft corner pixel over the interior"},
        {44, 34, raised, "interior under a clear corner pixel"},
        {42, 30, border, "top-left corner"},
        {45, 30, border, "top band"},
        {94, 31, border, "top band's end"},
        {99, 30, kBlack, "top-right outer pixel"},
        {98, 30, border, "top-right corner"},
        {40, 35, border, "left band"},
        {41, 64, border, "left band's end"},
        {42, 35, raised, "interior next to the left band"},
        {97, 60, raised, "interior's right column"},
        {60, 67, raised, "interior's bottom row"},
        {98, 50, border, "right band"},
        {50, 68, border, "bottom band"},
        {40, 69, qor::blend_mask(kBlack, border, 64), "bottom-left outer pixel"},
        {99, 69, border, "bottom-right corner"},
    });
}

} // namespace
