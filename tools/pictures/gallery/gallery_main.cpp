// gallery: draws every widget of the editor in each of its states on the
// skin's colours, each with a caption, and every skin image at its real size,
// into one PNG, so anyone can look at the face before opening a host.
//
//     gallery OUT.png
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/layout_table.h"
#include "framework/gui/images.h"
#include "framework/gui/pixels.h"
#include "framework/gui/resources.h"
#include "framework/gui/toolkit_font.h"
#include "resources/skin_images.h"
#include "tools/pictures/gallery/gallery_sheet.h"
#include "tools/pictures/gallery/skin_sheet.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/common/palette.h"
#include "widgets/common/skin.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/wave_display.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/dropdowns/image_dropdown_widget.h"
#include "widgets/handles/mod_source_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/image_widget.h"
#include "widgets/labels/label_widget.h"
#include "widgets/menus/grid_menu.h"
#include "widgets/painters/label_face.h"
#include "widgets/painters/panel_painter.h"
#include "widgets/painters/tinted_mask_painter.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/shapes/adsr_view.h"
#include "widgets/shapes/harmonics_editor.h"
#include "widgets/shapes/mseg_editor.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace {

using namespace Morvane;
namespace colours = Morvane::palette;
using gallery::Sheet;
// Passed with every simulated mouse move below, so that the hover states are reached with no flags
// set.
constexpr qor::MouseFlags kNoKeys{};

// Shows how all the sections are built: sheet.make takes the caption first, then the widget's
// constructor arguments, and returns a reference through which the widget is put into the state
// the caption names. Nothing is drawn at this point; that waits for sheet.paint() in main, so
// whatever a painter needs must still be alive then.
void buttons_and_switches(Sheet& sheet, const Skin& skin, const qor::BitmapFont& font) {
    sheet.section("Buttons, toggles and switches");
    qor::Editor& e = sheet.editor;

    auto& save = sheet.make<Button>("Button\nnormal", e, 0, 0, 20, 20, skin.mask(129).view(), 0xFF8C8C8A, colours::kTextWarm);
    (void)save;
    auto& save_hover = sheet.make<Button>("Button\nhover", e, 0, 0, 20, 20, skin.mask(129).view(), 0xFF8C8C8A, colours::kTextWarm);
    // The point lies inside the 20 x 20 button, and this move is the only difference from the cell
    // before.
    save_hover.on_mouse_move(5, 5, kNoKeys);

    const qor::MaskView power = skin.mask(118).view();
    // Both faces use the same mask and differ only in colour, so the tint alone tells on from off.
    for (bool on : {false, true}) {
        auto& t = sheet.make<ToggleButton>(on ? "ToggleButton\non" : "ToggleButton\noff", e, 0, 0, 22, 22, 1u,
                                           LabelFace{power, colours::kSwitchOff, 0},
                                           LabelFace{power, colours::kSwitchOn, 0});
        t.set_state(on);
    }
    const qor::MaskView unison = skin.label_cell("UNISON");
    // Unlike the power toggle, the two faces here differ in both of their colours.
    for (bool on : {false, true}) {
        auto& t = sheet.make<ToggleButton>(on ? "label toggle\non" : "label toggle\noff", e, 0, 0, 56, 21, 1u,
                                           LabelFace{unison, 0xFF8C8C8A, colours::kWell},
                                           LabelFace{unison, colours::kWhite, colours::kAccent});
        t.set_state(on);
    }
    auto& menu = sheet.make<DropdownButton>("DropdownButton\nhover", e, 0, 0, 20, 20, skin.columns(116, 0, 17),
                                            0xFF97B2B2, 0xFFDDF0F0, std::initializer_list<const char*>{"Rescan", nullptr, "Show in folder"});
    menu.on_mouse_move(4, 4, kNoKeys);

    // The page switch: the image's upper row holds both cells unlit, the lower one both lit.
    const qor::ColorImage* pages = &skin.colour(134);
    // The two painters ignore the source row they are handed and fix their own: row 0 holds the
    // unlit cells and row 26, one switch height further down, the lit ones. The source x picks the
    // cell. They capture the image pointer by value because they run after this function has
    // returned; a captured reference to the local would dangle by then.
    for (int cell : {0, 1}) {
        auto& page = sheet.make<HSwitchControl>(cell ? "page switch\neffects" : "page switch\nsynth", e, 0, 0, 26, 0u,
            72, 2, 0,
            [pages](qor::Canvas c, std::int32_t sx, std::int32_t, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h) {
                qor::copy_image(pages->view(), sx, 0, c, dx, dy, w, h);
            },
            [pages](qor::Canvas c, std::int32_t sx, std::int32_t, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h) {
                qor::copy_image(pages->view(), sx, 26, c, dx, dy, w, h);
            });
        page.set_selected(cell);
    }

    // Only the two end positions are shown; the middle one, position 1, gets no cell.
    for (int position : {0, 2}) {
        auto& routing = sheet.make<SwitchControl>(position == 0 ? "SwitchControl\nserial" : "SwitchControl\nsplit",
                                                  e, 0, 0, 35, 90, 64u, skin.mask(119).view(), 3);
        routing.set_selected(position);
    }
    // The chorus shape switch: the neighbouring label cells "TRI" and "SIN".
    const qor::MaskView shapes = skin.label_cell("TRI", 2);
    // One mask spans both label cells, so the source x decides which word is drawn. The painters
    // hold the mask view by value, since the local is gone by the time the sheet paints.
    auto& chorus = sheet.make<HSwitchControl>("HSwitchControl\nTRI / SIN", e, 0, 0, 21, 73u, 28, 2, 0,
        [shapes](qor::Canvas c, std::int32_t sx, std::int32_t, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h) {
            qor::draw_mask(c, shapes, sx, 0, dx, dy, w, h, colours::kSwitchOff);
        },
        [shapes](qor::Canvas c, std::int32_t sx, std::int32_t, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h) {
            // The fill must come before the mask, or the accent colour would cover the white word.
            qor::fill_rect(c, {dx, dy, dx + w, dy + h}, colours::kAccent);
            qor::draw_mask(c, shapes, sx, 0, dx, dy, w, h, colours::kWhite);
        });
    chorus.set_selected(1);
    auto& lfo = sheet.make<GridSwitch>("GridSwitch (LFO shapes)\nselected: sine", e, 0, 0, 136u, 6, skin.mask(112).view());
    lfo.set_selected(1);
    (void)font;
}

void labels_and_dropdowns(Sheet& sheet, const Skin& skin, const qor::BitmapFont& font) {
    sheet.section("Labels, indicators, dropdowns and menus");
    qor::Editor& e = sheet.editor;
    // The three labels share one box size, 90 x 16, so that the alignment shows in where the text
    // starts and ends.
    sheet.make<LabelWidget>("LabelWidget\nleft", e, 0, 0, 90, 16, font, colours::kText, LabelWidget::Alignment::left, "Osc1 XMod");
    sheet.make<LabelWidget>("LabelWidget\ncentre", e, 0, 0, 90, 16, font, colours::kText, LabelWidget::Alignment::centre, "3.0b3");
    sheet.make<LabelWidget>("LabelWidget\nright", e, 0, 0, 90, 16, font, colours::kSwitchOn, LabelWidget::Alignment::right, "Reverb Mix");
    auto& type = sheet.make<ImageWidget>("ImageWidget\nXLFO label", e, 0, 0, skin.mask(104).view(), 5, colours::kText, colours::kPanelRaised);
    type.set_frame(3);

    const std::vector<std::string> modes{"Single", "PP 1:1", "PP 1.13:2", "PP 1:3", "PP 2:1"};
    auto& plain = sheet.make<DropdownWidget>("DropdownWidget\nnormal", e, 0, 0, 114, 22, 85u, font, skin.mask(117).view());
    plain.set_items(modes);
    plain.select(1);
    auto& hover = sheet.make<DropdownWidget>("DropdownWidget\nhover", e, 0, 0, 114, 22, 85u, font, skin.mask(117).view());
    hover.set_items(modes);
    hover.select(0);
    // Any point on the body will do here; the cell before has the same items without the move.
    hover.on_mouse_move(20, 5, kNoKeys);
    const std::vector<std::string> waves{"Sine", "Triangle", "Saw", "Square", "Pulse 25"};
    auto& spin = sheet.make<DropdownWidget>("spin arrows\nnext hovered", e, 0, 0, 140, 22, 4u, font, skin.mask(107).view(), true);
    spin.set_items(waves);
    spin.select(2);
    // The widget is 140 wide, so x = 135 falls at its right end, on the arrow the caption calls
    // next.
    spin.on_mouse_move(135, 5, kNoKeys);
    auto& custom = sheet.make<DropdownWidget>("override text", e, 0, 0, 140, 22, 4u, font, skin.mask(107).view(), true);
    custom.set_items(waves);
    custom.select(0);
    // An item is selected as usual first, so the cell shows the override on a dropdown that also
    // has a selection.
    custom.set_override_text("Custom");
    auto& shape = sheet.make<ImageDropdownWidget>("ImageDropdownWidget\ndraw shape", e, 0, 0, 76, 20, 131u,
                                                  font, skin.mask(117).view(), skin.mask(128).view());
    shape.set_items({"Step", "Pulse", "Down", "Up", "Triangle"});
    shape.select(4);

    sheet.new_row();
    auto& sources = sheet.make<GridMenu>("GridMenu\nselected: Mod 3", e, 0, 0, 320, 140, 162u, font);
    sources.set_items({"Mod 1", "Mod 2", "Mod 3", "Mod 4", "Xform 1", "Xform 2", "Xform 3", "Xform 4", "Velocity",
                       "Note", "Pressure", "Random", "Alternate", "Macro X"});
    // Items count from 0, so index 2 is "Mod 3", as the caption says.
    sources.set_selected(2);
    // Longer lists than they hold scroll: a folder list by rows, a preset list by columns.
    std::vector<std::string> folders, presets;
    // The names count from 1 and the indices from 0: index 12, selected below, is "Folder 13".
    for (int i = 0; i < 30; ++i) folders.push_back("Folder " + std::to_string(i + 1));
    for (int i = 0; i < 40; ++i) presets.push_back("Preset " + std::to_string(i + 1));
    auto& folder_list = sheet.make<GridMenu>("GridMenu, one column\nscrolled 10 rows", e, 0, 0, 160, 140, 1u, font);
    folder_list.set_items(folders);
    // The unit of the scroll depends on the layout: rows in this one-column list, whole columns in
    // the preset list after it. Ten rows put "Folder 11" at the top, so the selected "Folder 13"
    // is the third row in view.
    folder_list.set_scroll(10);
    folder_list.set_selected(12);
    auto& preset_list = sheet.make<GridMenu>("GridMenu, two columns\nscrolled 2 columns", e, 0, 0, 320, 140, 3u, font);
    preset_list.set_items(presets);
    preset_list.set_scroll(2);

    // A popup panel: the panel painter as a container's background.
    auto& panel = sheet.make<Morvane::WidgetContainer>("panel painter", e, 0, 0, 240, 120);
    // The painter is given its size apart from the container, so 240 x 120 has to be changed in
    // both places.
    panel.background = PanelPainter{240, 120, PanelPainter::round_corners()};
}

// A cell showing the piece of the editor's background around a control of
// the layout table, with room for the control at (margin, margin); it stops
// just below the control, above the label the background paints there.
constexpr std::int32_t kBackgroundMargin = 5;
constexpr std::int32_t kBackgroundBelow = 2;
Morvane::WidgetContainer& on_background(Sheet& sheet, const Skin& skin, std::uint32_t id, const std::string& caption) {
    // The result is used without a test, so the id must be one that the layout table holds.
    const layout::ControlPlace& place = *layout::find_control(id);
    // Page controls are placed in the page, whose image rows start at its top.
    const int image = place.container == layout::Container::Root ? 101 : 133;
    // A control of 48 x 20 gives a panel of 58 x 27: five pixels to the left, to the right and
    // above, but two below.
    auto& panel = sheet.make<Morvane::WidgetContainer>(caption, sheet.editor, 0, 0,
                                                       place.rect.width() + 2 * kBackgroundMargin,
                                                       place.rect.height() + kBackgroundMargin + kBackgroundBelow);
    // Reading starts one margin left of and above the control, which makes panel point (5, 5) the
    // control's own corner. For a control at (100, 40) the copy starts at (95, 35). Callers must
    // therefore place their widget at the margin, or it will not line up with what is painted
    // under it. The painter keeps the address of the skin's image, so the skin has to outlive the
    // sheet.
    panel.background = ImageCopyPainter{&skin.colour(image), place.rect.left - kBackgroundMargin,
                                        place.rect.top - kBackgroundMargin};
    return panel;
}

// The style holds the address of the skin's mask, not the mask, so it is good only as long as the
// skin is.
Knob::Style knob_style(const Skin& skin, std::uint32_t colour) { return {127, &skin.mask(102), colour}; }

void knobs_and_sliders(Sheet& sheet, const Skin& skin) {
    sheet.section("Knobs and sliders");
    qor::Editor& e = sheet.editor;
    // The caption is made from the value itself: 0.5 becomes "Knob 50 %".
    for (double v : {0.0, 0.5, 1.0}) {
        auto& k = sheet.make<Knob>("Knob " + std::to_string(static_cast<int>(v * 100)) + " %", 1u, e, 0, 0, 127,
                                   skin.mask(102), colours::kSwitchOn, 0.5);
        k.set_value(v);
    }
    auto& arc = sheet.make<Knob>("arc strip 125\n70 %", 1u, e, 0, 0, 31, skin.mask(125), colours::kBar, 0.5);
    arc.set_value(0.7);
    auto& arc2 = sheet.make<Knob>("arc strip 126\n-40 %", 1u, e, 0, 0, 31, skin.mask(126), colours::kBar, 0.5);
    // The value still runs from 0 to 1, but the caption reads it on a scale centred on zero: 2 *
    // 0.3 - 1 = -0.4, so -40 %. The strip before it is captioned on the plain scale, 0.7 as 70 %.
    arc2.set_value(0.3);
    const Knob::Style style = knob_style(skin, colours::kSwitchOn);
    auto& plain = sheet.make<ModKnob>("ModKnob\nno modulation", 1u, e, style, 0, 0, 0.5);
    plain.set_value(0.35);
    auto& ranged = sheet.make<ModKnob>("ModKnob\nmodulated range", 1u, e, style, 0, 0, 0.5);
    ranged.set_value(0.45);
    // The range is given as offsets from the value, so 0.45 with -0.15 and 0.3 covers 0.30 to
    // 0.75.
    ranged.set_modulation_range(-0.15f, 0.3f);
    auto& wide = sheet.make<ModKnob>("ModKnob\nrange past the end", 1u, e, style, 0, 0, 0.5);
    wide.set_value(0.8);
    // Chosen to overrun the scale: 0.8 + 0.5 = 1.3 is past the end at 1, while the lower side,
    // 0.6, stays within it.
    wide.set_modulation_range(-0.2f, 0.5f);
    auto& drop = sheet.make<ModKnob>("ModKnob\ndrop highlight", 1u, e, style, 0, 0, 0.5);
    // Set before the drag so that the knob has a target for drops when the drag passes over it. No
    // drop is simulated, so the callback has nothing to do. The other drop highlights below are
    // made the same way.
    drop.set_drop_callback([](unsigned) {});
    drop.set_value(0.6);
    drop.on_drag_over(10, 10, 3);

    // The sliders' tracks are part of the panels, so they are shown on the
    // piece of the background they sit on in the editor.
    sheet.new_row();
    const qor::MaskView handle = skin.mask(122).view();
    struct SliderState {
        const char* caption;
        double value;
        bool highlight;
    };
    for (const SliderState& st : {SliderState{"HSliderControl\nbalance 30 %", 0.3, false},
                                  SliderState{"HSliderControl\ndrop highlight", 0.7, true}}) {
        // The number given here and the ControlId used for the size must name the same control, or
        // the slider would not fit the piece of track painted under it.
        auto& panel = on_background(sheet, skin, 67, st.caption);
        const qor::Rect r = layout::find_control(ControlId::FilterBalance)->rect;
        auto& slider = sheet.make_in<HSliderControl>(panel, 67u, e, kBackgroundMargin, kBackgroundMargin,
                                                     r.width(), r.height(), handle, 63);
        slider.set_drop_callback([](unsigned) {});
        slider.set_value(st.value);
        if (st.highlight) slider.on_drag_over(5, 5, 3);
    }
    // lo and hi are offsets from value, and 0, 0 stands for no modulation. The modulated cell, 0.6
    // with -0.25 and 0.15, covers 0.35 to 0.75.
    struct PanState {
        const char* caption;
        double value;
        float lo, hi;
        bool highlight;
    };
    const qor::MaskView track = skin.mask(114).view();
    for (const PanState& st : {PanState{"PanSliderControl\ncentre", 0.5, 0, 0, false},
                               PanState{"PanSliderControl\n20 %", 0.2, 0, 0, false},
                               PanState{"PanSliderControl\n85 %", 0.85, 0, 0, false},
                               PanState{"PanSliderControl\nmodulated", 0.6, -0.25f, 0.15f, false},
                               PanState{"PanSliderControl\ndrop highlight", 0.5, 0, 0, true}}) {
        auto& panel = on_background(sheet, skin, 158, st.caption);
        // This slider is given a position but no size, unlike the HSliderControl above, which
        // takes its width and height from the layout table.
        auto& pan = sheet.make_in<PanSliderControl>(panel, 158u, e, kBackgroundMargin, kBackgroundMargin, track);
        pan.set_drop_callback([](unsigned) {});
        pan.set_value(st.value);
        pan.set_modulation_range(st.lo, st.hi);
        if (st.highlight) pan.on_drag_over(5, 5, 3);
    }
}

void numbers(Sheet& sheet, const Skin& skin, const qor::BitmapFont& font) {
    sheet.section("Spin buttons, bars and the ratio display");
    qor::Editor& e = sheet.editor;
    constexpr std::int32_t m = kBackgroundMargin;
    // Spin buttons draw their text over a well of the background.
    auto spin = [&](std::uint32_t id, const char* caption, int lo, int hi, int value) -> SpinButton& {
        // The inner name hides the lambda's own, which is not needed here. Handing back the
        // reference lets the calls below add a hover or a modulation range to a finished cell in
        // the same statement.
        auto& spin = sheet.make_in<SpinButton>(on_background(sheet, skin, id, caption), id, e, m, m, 48, font, lo, hi, 0);
        spin.set_value(value);
        return spin;
    };
    spin(150, "SpinButton\n+7", -24, 24, 7);
    spin(150, "SpinButton\nhover", -24, 24, -12).on_mouse_move(4, 4, kNoKeys);
    spin(153, "SpinButton\nmodulated", 0, 48, 12).set_modulation_range(0.0f, 0.2f);
    auto& drop = spin(153, "SpinButton\ndrop highlight", 0, 48, 2);
    drop.set_drop_callback([](unsigned) {});
    // The callback is in place before the drag, as for the knobs.
    drop.on_drag_over(4, 4, 3);
    sheet.make_in<MidiNoteSpinButton>(on_background(sheet, skin, 152, "MidiNoteSpinButton\n61"), 152u, e, m, m, 48,
                                      font, 0, 127, 60)
        .set_value(61);
    // The value is a position in the range 0 to 4, and the caption names that position, not the
    // text the button draws for it.
    sheet.make_in<UnisonSpinButton>(on_background(sheet, skin, 156, "UnisonSpinButton\nposition 3"), 156u, e, m, m,
                                    48, font, 0, 4, 0)
        .set_value(3);

    for (float v : {0.35f, -0.8f, 0.9f}) {
        auto& bar = sheet.make<HBarWidget>("HBarWidget\n" + std::to_string(static_cast<int>(v * 100)) + " %", e, 0, 0, 100, font);
        bar.set_scale_and_unit(100.0f, "%");
        // The bar takes its value already multiplied by the scale: -0.8 goes in as -80, to be
        // shown with the unit "%".
        bar.set_display_value(v * 100.0f);
    }
    sheet.new_row();
    auto phase_bar = [&](const std::string& caption, int phase) -> PhaseHBarWidget& {
        auto& bar = sheet.make_in<PhaseHBarWidget>(on_background(sheet, skin, 16, caption.c_str()), 16u, e, m, m, 82,
                                                   24, 24, font);
        bar.set_phase(phase);
        return bar;
    };
    phase_bar("PhaseHBarWidget\n90", 90);
    phase_bar("PhaseHBarWidget\n270", 270);
    // kFree goes through the same set_phase call as the angles, so it must stay a value that no
    // angle uses.
    phase_bar("PhaseHBarWidget\nFree", PhaseHBarWidget::kFree);
    auto& indicated = phase_bar("PhaseHBarWidget\nmodulated", 180);
    // Only this cell switches the indicator on, as it is the one with a modulation range to show.
    indicated.set_show_indicator(true);
    indicated.set_modulation_range(-0.2f, 0.1f);
    auto& lit = phase_bar("PhaseHBarWidget\ndrop highlight", 0);
    lit.set_drop_callback([](unsigned) {});
    lit.on_drag_over(4, 4, 3);

    // The ratio's decimal point is the background's.
    auto ratio = [&](const char* caption, double value) -> RatioWidget& {
        auto& r = sheet.make_in<RatioWidget>(on_background(sheet, skin, 12, caption), 12u, e, skin.mask(103), m, m);
        r.set_value(value);
        return r;
    };
    ratio("RatioWidget\n2.500", 2.5);
    auto& active = ratio("RatioWidget\nfraction under a drop", 12.125);
    // The fraction has a drop callback of its own, so the drag is aimed at x = 60, over the digits
    // after the point.
    active.set_fraction_drop_callback([](unsigned) {});
    active.on_drag_over(60, 4, 3);
    ratio("RatioWidget\nmodulated", 1.0).set_modulation_range(-0.1f, 0.25f);
}

// A well the size of a control, in the displays' background colour, so a
// display is seen on what the editor paints under it.
Morvane::WidgetContainer& well(Sheet& sheet, std::int32_t w, std::int32_t h, const std::string& caption) {
    auto& panel = sheet.make<Morvane::WidgetContainer>(caption, sheet.editor, 0, 0, w, h);
    // Captures nothing and fills the size it is handed when painting, so it does not depend on w
    // and h, which are gone by then.
    panel.background = [](qor::Canvas c, std::int32_t, std::int32_t, std::int32_t x, std::int32_t y, std::int32_t cw,
                          std::int32_t ch) { qor::fill_rect(c, {x, y, x + cw, y + ch}, colours::kSkinWell); };
    return panel;
}

void displays(Sheet& sheet, const Skin& skin) {
    sheet.section("Displays and modulation handles");
    qor::Editor& e = sheet.editor;

    // The synth page's graph (230 x 114) and the effects page's equaliser graph (326 x 106).
    auto& filters = sheet.make_in<FilterGraph>(well(sheet, 230, 114, "FilterGraph\nMO Lowpass 4 + SK Highpass 2"),
                                               e, 0, 0, 230, 114, -60, 20);
    // The arguments are the filter's slot, the number of its type, its frequency in Hz and one
    // more setting. The type numbers have to match the captions: 1 and 5 are the lowpass and
    // highpass named here, 9 and 7 the comb and notch of the next graph.
    filters.set_filter(0, 1, 2400.0, 0.75);
    filters.set_filter(1, 5, 180.0, 0.5);
    // Only this graph is given a scale.
    filters.set_scale({&skin.font, colours::kSkinGrid, colours::kSkinLabelDim, 20});
    auto& combs = sheet.make_in<FilterGraph>(well(sheet, 230, 114, "FilterGraph\nComb- 2 kHz, Notch 400 Hz"), e, 0, 0,
                                             230, 114, -60, 20);
    combs.set_filter(0, 9, 2000.0, 0.6);
    combs.set_filter(1, 7, 400.0, 0.8);
    // The last field is the square root of the linear gain, hence the division by 40 where 20
    // would give the gain itself. For +6 dB it is 10^(6/40) = 1.41, whose square is about 2; for
    // the -9 dB of the other band it is 0.60, whose square is about 0.35.
    const EqBand low{EqBandShape::LowShelf, 120.0, 1.4, std::pow(10.0, 6.0 / 40.0)};
    const EqBand peak{EqBandShape::Peaking, 2500.0, 1.0, std::pow(10.0, -9.0 / 40.0)};
    auto& eq = sheet.make_in<FilterGraph>(well(sheet, 326, 106, "FilterGraph (equaliser)\nboth bands, band 2 stroked"),
                                          e, 0, 0, 326, 106, -30, 30);
    // Multiplying the complex responses puts the bands in series, so their gains in decibels add
    // up. The bands are captured by value because the function is called after these locals are
    // gone.
    eq.set_response(0, [low, peak](std::complex<double> s) { return eq_band_response(low, s) * eq_band_response(peak, s); });
    // The second slot holds band 2 alone, in its own colour, over the curve of both bands.
    eq.set_response(1, [peak](std::complex<double> s) { return eq_band_response(peak, s); }, colours::kText);

    sheet.new_row();
    std::vector<float> table(2048);
    // One cycle of a sine with some third harmonic. The weights add up to 0.95, so no sample can
    // leave -1 to 1. Dividing by the table's length leaves the last sample one step short of a
    // full turn, so the cycle repeats without a doubled point; the 2048.0 must follow the table's
    // size.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / 2048.0;
        table[i] = static_cast<float>(0.75 * std::sin(phase) + 0.2 * std::sin(3.0 * phase));
    }
    struct WaveState {
        const char* caption;
        bool enabled, toggled, hovered;
    };
    // Six of the eight combinations: hovering is shown only on enabled displays, with and without
    // the toggle.
    for (const WaveState& st : {WaveState{"WaveDisplay\nenabled", true, false, false},
                                WaveState{"WaveDisplay\ndisabled", false, false, false},
                                WaveState{"WaveDisplay\ntoggled", true, true, false},
                                WaveState{"WaveDisplay\ntoggled, disabled", false, true, false},
                                WaveState{"WaveDisplay\nhover", true, false, true},
                                WaveState{"WaveDisplay\nhover, toggled", true, true, true}}) {
        auto& wave = sheet.make_in<WaveDisplay>(well(sheet, 120, 50, st.caption), 8u, e, 0, 0, 120, 50,
                                                skin.frame(120, 0), skin.frame(120, 1));
        wave.set_wave(table, true);
        wave.set_enabled(st.enabled);
        wave.set_toggled(st.toggled);
        // The centre of the 120 x 50 display.
        if (st.hovered) wave.on_mouse_move(60, 25, kNoKeys);
    }

    sheet.new_row();
    const qor::MaskView sources = skin.mask(113).view();
    for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        auto& source = sheet.make<ModSourceWidget>("source\nstate " + std::to_string(state), e, 0, 0, sources, 105u);
        source.set_state(state);
    }
    auto& hovered = sheet.make<ModSourceWidget>("source\nhover", e, 0, 0, sources, 105u);
    // The same state as the "state 4" cell, so the two can be compared to see what hovering
    // changes.
    hovered.set_state(4);
    hovered.on_mouse_move(8, 8, kNoKeys);
}

void shapes(Sheet& sheet, const Skin& skin) {
    sheet.section("Shape editors");
    qor::Editor& e = sheet.editor;
    auto& adsr = sheet.make_in<ADSRView>(well(sheet, 300, 120, "ADSRView\ncurved attack, decay, release"), e, 0, 0, 300, 120);
    adsr.set_envelope(0.3f, 0.4f, 0.6f, 0.5f, 0.2f, 0.8f);

    // Points run from left to right, the first number going from 0 to 1 across the editor and the
    // second from 0 at the bottom to 1 at the top. The two at 0.55 make a level stretch, which the
    // line hover below relies on.
    const std::vector<ShapePoint> shape{{0.0f, 0.0f, 0.5f}, {0.2f, 1.0f, 0.2f}, {0.45f, 0.55f, 0.8f},
                                        {0.7f, 0.55f, 0.5f}, {1.0f, 0.0f, 0.3f}};
    const qor::MaskView handle = skin.mask(123).view();
    auto mseg = [&](const std::string& caption) -> MsegEditor& {
        auto& editor = sheet.make<MsegEditor>(caption, 128u, e, handle, 0, 0, 300, 120);
        editor.set_grid(4, 8);
        editor.set_points(shape);
        return editor;
    };
    // Aimed at the second point: 0.2 of the width of 300 is x = 60, and its height of 1.0 is the
    // top edge, so y = 2 is just below it. A change to the shape or the size moves the point away
    // from the mouse.
    mseg("MsegEditor\npoint hovered").on_mouse_move(60, 2, kNoKeys);
    // Aimed at the level stretch between x = 135 and x = 210, which lies at (1 - 0.55) * 120 = 54.
    // The mouse is two pixels above it and well away from both end points, so the line is hovered
    // and not a point.
    mseg("MsegEditor\nline hovered").on_mouse_move(171, 52, kNoKeys);
    auto& drawing = mseg("MsegEditor\ndraw mode");
    // The mode is set before the move, so that the move is handled in draw mode.
    drawing.set_draw_mode(true);
    drawing.on_mouse_move(200, 60, kNoKeys);
    sheet.new_row();
    // Made directly because the lambda above would give it the grid and the five-point shape; this
    // one has just two points, from corner to corner.
    auto& xform = sheet.make<MsegEditor>("MsegEditor\ncentre lines, dimmed", 144u, e, handle, 0, 0, 300, 120);
    xform.set_fixed_length(true);
    xform.set_centre_lines(true, true);
    xform.set_points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.25f}});
    xform.set_dimmed(true);
    auto& harmonics = sheet.make<HarmonicsEditor>("HarmonicsEditor\nbar 3 hovered, 2 and 5 inverted", 49u, e,
                                                  skin.columns(140, 18, 18), 0, 0, 160);
    std::array<float, HarmonicsEditor::kBars> levels{};
    // The levels fall as 1, 1/2, 1/3 and so on, which gives each bar a height different from its
    // neighbours'.
    for (int i = 0; i < HarmonicsEditor::kBars; ++i) levels[static_cast<std::size_t>(i)] = 1.0f / static_cast<float>(i + 1);
    // Index 1 is bar 2 counted from one, and index 4 is bar 5; they become -0.5 and -0.2.
    levels[1] = -levels[1];
    levels[4] = -levels[4];
    harmonics.set_amplitudes(levels);
    harmonics.on_mouse_move(3 * HarmonicsEditor::kBarWidth + 10, 40, kNoKeys);
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 means a wrong command line, and 1 a picture that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gallery OUT.png\n");
        return 2;
    }
    const qor::BitmapFont& font = qor::toolkit_font();
    // Declared before the sheet and so destroyed after it: the widgets' painters hold pointers
    // into the skin's images and masks.
    const Skin skin;
    Sheet sheet(font);
    buttons_and_switches(sheet, skin, font);
    labels_and_dropdowns(sheet, skin, font);
    knobs_and_sliders(sheet, skin);
    numbers(sheet, skin, font);
    displays(sheet, skin);
    shapes(sheet, skin);
    gallery::add_skin_images(sheet);
    // Has to follow all the builders, as the widgets get their states after they are made, and to
    // come before write_png, which saves the result.
    sheet.paint();
    if (!sheet.write_png(argv[1])) {
        std::fprintf(stderr, "gallery: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
