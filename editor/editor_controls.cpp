// Making the editor's controls: one widget per row of the layout table, at
// its place, with the skin images of its layout row and the reset value,
// items and range of its binding row; a binding row may make its own.
#include <string>
#include <vector>

#include "core/default_waves.h"
#include "editor/editor.h"
#include "framework/gui/view_parts.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/common/palette.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/dropdowns/image_dropdown_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/image_widget.h"
#include "widgets/labels/label_widget.h"
#include "widgets/painters/label_face.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace Morvane {

namespace {

using layout::Container;
using W = layout::Widget;
namespace colours = palette;

// The colours of the toggles, by the kind of switch they are.
constexpr std::uint32_t kSectionOff = 0xFF666665, kSectionOn = 0xFFBDDBDB;
constexpr std::uint32_t kToggleOff = 0xFF8C8C8A, kToggleOn = 0xFF2D7786;
constexpr std::uint32_t kSaveNormal = 0xFF8C8C8A, kSaveHover = 0xFFF1EADD;
// A button with no id is recognised as the save button by this image number alone, in the Button
// case of make_control.
constexpr int kSaveIcon = 129;
constexpr std::uint32_t kKnobColour = colours::kSwitchOn;

// The two cells of the EQ band selector, drawn as text.
struct BandCellFace {
    // Only the address is held, so the font has to outlive the switch that paints with this face;
    // make_band_selector points it at the skin's own font.
    const qor::BitmapFont* font;
    std::int32_t cell_width;
    std::uint32_t colour;
    std::uint32_t fill;

    // Treats both cells as one picture whose origin is the left edge of cell 0 and draws the part
    // of it that starts at (sx, sy) into the w by h block at (dx, dy). Both labels are drawn on
    // each call, shifted back by sx and sy, so the caller may ask for one cell, both or a slice
    // without telling the face which.
    void operator()(qor::Canvas canvas, std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy,
                    std::int32_t w, std::int32_t h) const {
        qor::fill_rect(canvas, {dx, dy, dx + w, dy + h}, fill);
        // Coordinates in this part start at the block's corner, which is why the text below is
        // placed without dx and dy.
        const qor::Canvas block = qor::view_part(canvas, {dx, dy, dx + w, dy + h});
        const char* labels[] = {"BAND 1", "BAND 2"};
        for (int cell = 0; cell < 2; ++cell) {
            const qor::TextExtent e = qor::measure_text(*font, labels[cell]);
            // Centres the inked extent of the text, not its pen position. With cells 60 wide and
            // an extent from 1 to 41, the ink is 40 wide: (60 - 40) / 2 - 1 = 9, so the ink starts
            // at 10. Cell 1 adds 60 and starts its pen at 69.
            const std::int32_t x = cell * cell_width + (cell_width - (e.right - e.left)) / 2 - e.left;
            qor::draw_text(block, *font, x - sx, 4 - sy, colour, labels[cell]);
        }
    }
};

} // namespace

void Editor::build_controls() {
    for (const layout::ControlPlace& place : layout::controls()) make_control(place);
    // Runs after the loop because by then the controls have been entered in controls_ and can be
    // found by id.
    show_eq_band(0);
}

// Serves both dropdown kinds. The one flag picks the mask and is also passed to the widget, so the
// arrow image and the widget's behaviour cannot drift apart.
std::unique_ptr<qor::Control> Editor::make_dropdown(const layout::ControlPlace& place, std::vector<std::string> items) {
    const qor::Rect& r = place.rect;
    const bool spin = place.widget == W::Dropdown;
    auto dropdown = std::make_unique<DropdownWidget>(*this, r.left, r.top, r.width(), r.height(), number(place.id),
                                                     skin().font, skin().mask(spin ? 107 : 117).view(), spin);
    dropdown->set_items(std::move(items));
    return dropdown;
}

// Both states paint the same mask and differ only in their two colours, so one face image is
// enough for the pair.
std::unique_ptr<qor::Control> Editor::make_two_cells(const layout::ControlPlace& place, std::int32_t cell,
                                                     std::int32_t gap, qor::MaskView face) {
    const qor::Rect& r = place.rect;
    return std::make_unique<HSwitchControl>(*this, r.left, r.top, r.height(), number(place.id), cell, 2, gap,
                                            CellFace{face, colours::kSwitchOff, colours::kWell},
                                            CellFace{face, colours::kWhite, colours::kAccent});
}

// The switch and both faces must get the same cell width, or the labels would not sit in the
// middle of the cells. The halving rounds down: a place 121 wide gives two cells of 60 and leaves
// one pixel over.
std::unique_ptr<qor::Control> Editor::make_band_selector(const layout::ControlPlace& place) {
    const qor::Rect& r = place.rect;
    const std::int32_t w = r.width();
    return std::make_unique<HSwitchControl>(*this, r.left, r.top, r.height(), number(place.id), w / 2, 2, 0,
                                            BandCellFace{&skin().font, w / 2, colours::kSwitchOff, colours::kWell},
                                            BandCellFace{&skin().font, w / 2, colours::kWhite, colours::kAccent});
}

// Works through the cases in order: places that get no widget here, rows that bring their own
// maker, then the widget kind of the layout row. What is made ends in add_made, which registers
// and owns it. A place without a binding row is still made, with the defaults chosen below.
void Editor::make_control(const layout::ControlPlace& place) {
    if (place.container == Container::PresetBrowser) return;   // the browser's content comes with the browser
    const bindings::Binding* row = bindings::find(number(place.id));
    if (row && row->same_as != layout::kNoId) return;   // the other control serves both ids
    const std::uint32_t id = number(place.id);
    const qor::Rect& r = place.rect;
    const std::int32_t x = r.left, y = r.top, w = r.width(), h = r.height();
    const qor::BitmapFont& font = skin().font;
    std::unique_ptr<qor::Control> made;

    // A row's own maker wins over the widget kind in the layout, so the switch below is not
    // consulted for it.
    if (row && row->make) {
        add_made(place, row->make(*this, place));
        return;
    }
    // Fills made through a reference, so the Toggle case only has to choose the two faces.
    auto toggle = [&](LabelFace off, LabelFace on) { made = std::make_unique<ToggleButton>(*this, x, y, w, h, id, off, on); };
    // Without a binding row a knob resets to the middle of its range.
    const double reset = row ? row->reset : 0.5;
    auto items = [row] {
        return row ? std::vector<std::string>(row->items.begin(), row->items.end()) : std::vector<std::string>{};
    };
    const bindings::SpinRange spin = row ? row->spin : bindings::SpinRange{};

    switch (place.widget) {
    case W::Knob:
        made = std::make_unique<Knob>(id, *this, x, y, 127, skin().mask(102), kKnobColour, reset);
        break;
    case W::ModKnob: {
        // A modulatable knob is placed at the origin the layout works out for it, not at the
        // corner of its rectangle as the plain knob is.
        const qor::Point at = layout::knob_origin(place);
        made = std::make_unique<ModKnob>(id, *this, Knob::Style{127, &skin().mask(102), kKnobColour}, at.x, at.y, reset);
        break;
    }
    case W::Slider:
        made = std::make_unique<HSliderControl>(id, *this, x, y, w, h, skin().mask(122).view(), w);
        break;
    case W::PanSlider:
        made = std::make_unique<PanSliderControl>(id, *this, x, y, skin().mask(114).view());
        break;
    case W::Dropdown:
    case W::PlainDropdown: made = make_dropdown(place, items()); break;
    case W::ImageDropdown: {
        auto dropdown = std::make_unique<ImageDropdownWidget>(*this, x, y, w, h, id, font, skin().mask(117).view(),
                                                              skin().mask(128).view());
        dropdown->set_items(items());
        made = std::move(dropdown);
        break;
    }
    case W::Toggle:
        // This image is drawn without a box colour, the third value being 0, while the other
        // toggles change their box along with their face.
        if (place.image == 118) {
            const qor::MaskView power = skin().mask(118).view();
            toggle({power, kSectionOff, 0}, {power, kSectionOn, 0});
        } else {
            // Image 124 holds many labels and the layout row names the cell to cut out; another
            // image is used whole.
            const qor::MaskView face = place.image == 124 ? skin().label_cell(place.cell) : skin().mask(place.image).view();
            toggle({face, kToggleOff, colours::kWell}, {face, colours::kWhite, kToggleOn});
        }
        break;
    case W::Switch:
        made = std::make_unique<SwitchControl>(*this, x, y, w, h, id, skin().mask(119).view(), 3);
        break;
    case W::PageSwitch: {
        // Both states copy from this one image: the off picture from the top, the on picture from
        // h further down, so the image's rows have to match the height of the place.
        const qor::ColorImage* pages = &skin().colour(134);
        made = std::make_unique<HSwitchControl>(*this, x, y, h, id, 72, 2, 0, ImageCopyPainter{pages, 0, 0},
                                                ImageCopyPainter{pages, 0, h});
        break;
    }
    case W::GridSwitch:
        made = std::make_unique<GridSwitch>(*this, x, y, id, 6, skin().mask(112).view());
        break;
    case W::SpinButton: {
        const bindings::SpinRange& s = spin;
        made = std::make_unique<SpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::NoteSpinButton: {
        const bindings::SpinRange& s = spin;
        made = std::make_unique<MidiNoteSpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::UnisonSpinButton: {
        const bindings::SpinRange& s = spin;
        made = std::make_unique<UnisonSpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::PhaseBar:
        made = std::make_unique<PhaseHBarWidget>(id, *this, x, y, w, h, h, font);
        break;
    case W::Ratio:
        made = std::make_unique<RatioWidget>(id, *this, skin().mask(103), x, y);
        break;
    case W::Button: {
        auto button = std::make_unique<Button>(*this, x, y, w, h, skin().mask(place.image).view(), kSaveNormal, kSaveHover);
        // The id is captured by value because the click comes long after this call has returned. A
        // button with neither an id nor the save icon gets no callback.
        if (place.id != layout::kNoId) button->click_callback = [this, id] { control_changed(id); };
        else if (place.image == kSaveIcon) button->click_callback = [this] { save_preset(plugin, *this); };
        made = std::move(button);
        break;
    }
    case W::Label:
        made = std::make_unique<LabelWidget>(*this, x, y, w, h, font, colours::kSkinLabel, LabelWidget::Alignment::right,
                                             kVersion);
        break;
    case W::Image: {
        // Drawn over the panel colour right under it, so it needs no box of its own.
        const layout::PaintTarget target = layout::paint_target(place.container);
        // Samples one pixel at the middle of the place. The container's offset turns local
        // coordinates into those of the panel image: offset 10, x 20 and w 30 read column 45.
        const std::uint32_t under = skin().pixel(133, target.offset.x + x + w / 2, target.offset.y + y + h / 2);
        auto image = std::make_unique<ImageWidget>(*this, x, y, skin().mask(place.image).view(), 2, colours::kSkinLabel, under);
        // Taken before the move empties the local pointer. It stays valid, since add_made keeps
        // the widget in owned_.
        filter_label_ = image.get();
        made = std::move(image);
        break;
    }
    default:
        // Leaves made null for a kind it doesn't know, and that null is what the next line tests.
        make_display(place, made);   // shapes, displays and source handles
        if (!made) return;           // headers are made apart
        break;
    }

    add_made(place, std::move(made));
}

// The container gets a reference and controls_ a bare pointer; owned_ alone holds the widget. The
// move comes last because the lines before it still use made, and it doesn't change the widget's
// address.
void Editor::add_made(const layout::ControlPlace& place, std::unique_ptr<qor::Control> made) {
    // An id outside the table is not registered, so such a control cannot be looked up by id
    // later.
    if (number(place.id) < kControlCount) controls_[number(place.id)] = made.get();
    // Places laid out for the modulator panels in common are put in the ADSR panel's container.
    const Container home = place.container == Container::ModulatorPanels ? Container::AdsrPanel : place.container;
    // Of two controls on the same spot, the one that names the other starts hidden, so they aren't
    // painted over each other.
    if (place.shares_place_with != layout::kNoId) made->visible = false;
    container(home).add(*made);
    owned_.push_back(std::move(made));
}

} // namespace Morvane
