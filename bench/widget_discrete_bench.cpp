// One full repaint of each discrete widget at its size in the editor, in a
// typical state (hovered where that draws more), with skin-sized images.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/images.h"
#include "framework/gui/resources.h"
#include "framework/gui/toolkit_font.h"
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
#include "widgets/painters/tinted_mask_painter.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace {

// A mask with the mix of an anti-aliased icon: mostly clear, a quarter
// solid, an eighth soft edges (for the panel painter's corners, which the
// skin does not hold).
qor::MaskImage mixed_mask(std::uint64_t width, std::uint64_t height) {
    qor::MaskImage m{width, height, std::vector<std::uint8_t>(width * height)};
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t v = (x * 7 + y * 13) % 64;
            m.bytes[y * width + x] = static_cast<std::uint8_t>(v < 40 ? 0 : v < 56 ? 255 : (v - 56) * 32 + 3);
        }
    return m;
}

qor::MaskImage skin_mask(int id) { return qor::decode_mask(qor::find_resource(id, qor::ResourceType::Png)); }

// The library's own skin images, as the editor draws them.
struct Skin {
    qor::Editor editor{1046, 674};
    const qor::BitmapFont& font = qor::toolkit_font();
    qor::MaskImage icon = skin_mask(129);            // save
    qor::MaskImage toggle_labels = skin_mask(124);
    qor::MaskImage switch_labels = skin_mask(119);   // filter routing
    qor::MaskImage lfo_icons = skin_mask(112);
    qor::MaskImage spin_arrows = skin_mask(107);
    qor::MaskImage arrow = skin_mask(117);
    qor::MaskImage shapes = skin_mask(128);          // the drawing shapes' dropdown
    qor::MaskImage indicator = skin_mask(105);       // header digits
    qor::MaskImage corners = mixed_mask(10, 10);
    qor::ColorImage page_switch = qor::decode_color(qor::find_resource(134, qor::ResourceType::Png));
    std::vector<std::string> presets;

    Skin() {
        for (int i = 0; i < 80; ++i) presets.push_back("Preset number " + std::to_string(i));
    }
};

Skin& skin() {
    static Skin s;
    return s;
}

// Draws the control into the editor's buffer, as a repaint of clip (its
// whole area by default) does.
void repaint(benchmark::State& state, qor::Control& control, qor::Rect clip = {}) {
    qor::Canvas window = skin().editor.canvas();
    const qor::Canvas canvas{window.row(control.bounds.top) + control.bounds.left, control.width(), control.height(),
                             window.stride};
    if (clip.empty()) clip = {0, 0, control.width(), control.height()};
    for (auto _ : state) {
        control.draw(canvas, clip);
        benchmark::DoNotOptimize(window.pixels);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(control.width()) + " x " + std::to_string(control.height()));
}

void BM_Button(benchmark::State& state) {
    Morvane::Button button(skin().editor, 632, 13, 20, 20, skin().icon.view(), 0xFF8C8C8A, 0xFFF1EADD);
    button.on_mouse_move(5, 5, {});
    repaint(state, button);
}
BENCHMARK(BM_Button);

void BM_ToggleButton(benchmark::State& state) {
    // The "UNISON" cell of the toggle labels, off and on.
    const qor::MaskView labels = skin().toggle_labels.view();
    const qor::MaskView unison{labels.bytes + 102, 48, labels.height, labels.stride};
    Morvane::ToggleButton toggle(skin().editor, 10, 10, 48, 21, 1, Morvane::TintedMaskPainter{unison, 0xFF666665},
                                 Morvane::TintedMaskPainter{unison, 0xFFBDDBDB});
    toggle.set_state(true);
    repaint(state, toggle);
}
BENCHMARK(BM_ToggleButton);

void BM_DropdownButton(benchmark::State& state) {
    Morvane::DropdownButton button(skin().editor, 820, 440, 22, 20, skin().icon.view(), 0xFF97B2B2, 0xFFDDF0F0,
                                   {"Rescan", "Open file browser"});
    repaint(state, button);
}
BENCHMARK(BM_DropdownButton);

void BM_LabelWidget(benchmark::State& state) {
    Morvane::LabelWidget label(skin().editor, 38, 13, 120, 16, skin().font, 0xFFE1E1E0,
                               Morvane::LabelWidget::Alignment::centre, "Filter 1 Cutoff");
    repaint(state, label);
}
BENCHMARK(BM_LabelWidget);

void BM_ImageWidget(benchmark::State& state) {
    Morvane::ImageWidget image(skin().editor, 100, 100, skin().indicator.view(), 4, 0xFF44EEFF, 0xFF314047);
    image.set_frame(1);
    repaint(state, image);
}
BENCHMARK(BM_ImageWidget);

void BM_SwitchControl(benchmark::State& state) {
    Morvane::SwitchControl sw(skin().editor, 988, 50, 35, 90, 1, skin().switch_labels.view(), 3);
    repaint(state, sw);
}
BENCHMARK(BM_SwitchControl);

void BM_HSwitchControl(benchmark::State& state) {
    Morvane::HSwitchControl sw(skin().editor, 194, 10, 26, 0, 72, 2, 0, Morvane::ImageCopyPainter{&skin().page_switch},
                               Morvane::ImageCopyPainter{&skin().page_switch, 0, 26});
    repaint(state, sw);
}
BENCHMARK(BM_HSwitchControl);

void BM_GridSwitch(benchmark::State& state) {
    Morvane::GridSwitch grid(skin().editor, 10, 400, 1, 6, skin().lfo_icons.view());
    grid.set_selected(4);
    repaint(state, grid);
}
BENCHMARK(BM_GridSwitch);

// The browser's preset list (640 x 400, four columns of twenty) and folder list (160 x 400).
void BM_GridMenu(benchmark::State& state) {
    const std::int32_t width = static_cast<std::int32_t>(state.range(0));
    Morvane::GridMenu menu(skin().editor, 200, 20, width, 400, 3, skin().font);
    menu.set_items(skin().presets);
    menu.set_selected(7);
    repaint(state, menu);
}
BENCHMARK(BM_GridMenu)->Arg(160)->Arg(640);

// What a pick in the preset list repaints: the old and the new cell.
void BM_GridMenuPick(benchmark::State& state) {
    Morvane::GridMenu menu(skin().editor, 200, 20, 640, 400, 3, skin().font);
    menu.set_items(skin().presets);
    menu.set_selected(7);
    repaint(state, menu, {0, 140, 320, 160});
}
BENCHMARK(BM_GridMenuPick);

void BM_DropdownWidget(benchmark::State& state) {
    const bool spin = state.range(0) != 0;
    Morvane::DropdownWidget dropdown(skin().editor, 422, 12, 202, 22, 2, skin().font,
                                     (spin ? skin().spin_arrows : skin().arrow).view(), spin);
    dropdown.set_items(skin().presets);
    dropdown.select(12);
    dropdown.on_mouse_move(20, 5, {});   // hovered: fill, lit arrows and text
    repaint(state, dropdown);
}
BENCHMARK(BM_DropdownWidget)->ArgName("spin_arrows")->Arg(0)->Arg(1);

void BM_ImageDropdownWidget(benchmark::State& state) {
    Morvane::ImageDropdownWidget dropdown(skin().editor, 918, 458, 100, 22, 1, skin().font, skin().arrow.view(),
                                          skin().shapes.view());
    dropdown.set_items({"Step", "Pulse", "Down", "Up", "Triangle"});
    dropdown.select(1);
    dropdown.on_mouse_move(20, 5, {});
    repaint(state, dropdown);
}
BENCHMARK(BM_ImageDropdownWidget);

// The matrix popup's whole background.
void BM_PanelPainter(benchmark::State& state) {
    Morvane::WidgetContainer panel(skin().editor, 371, 259, 468, 169);
    panel.background = Morvane::PanelPainter{468, 169, skin().corners.view()};
    repaint(state, panel);
}
BENCHMARK(BM_PanelPainter);

} // namespace
