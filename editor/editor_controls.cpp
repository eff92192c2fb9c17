// Making the editor's controls: one widget per row of the layout table, at
// its place, with the skin images and defaults of its binding.
#include <string>
#include <vector>

#include "core/default_waves.h"
#include "editor/editor.h"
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
// These two colours serve every plain button made below, not only the one that saves.
constexpr std::uint32_t kSaveNormal = 0xFF8C8C8A, kSaveHover = 0xFFF1EADD;
// The image number that tells the save button from the rest: its table row has no id, so
// make_control goes by the picture.
constexpr int kSaveIcon = 129;
constexpr std::uint32_t kKnobColour = colours::kSwitchOn;

// The value a knob's reset gestures go back to; negative: none.
double knob_default(std::uint32_t id) {
    // An id without a case of its own goes back to the middle, 0.5. A new knob therefore has a
    // reset gesture unless it is added to the list that returns -1.0.
    switch (id) {
    case 119: case 145: return 1.0;
    // The value is written as a float and then widened, so the default is exactly a number a float
    // can hold, without a stray difference from a double literal.
    case 58: case 62: return static_cast<double>(0.3671533465385437f);   // about 261.6 Hz
    case 161: return 0.75;
    case 59: case 63: case 107: case 108: case 122: case 123: case 124: case 125: case 149: case 154: case 155:
    case 28: case 29: case 147: return -1.0;
    default: return 0.5;
    }
}

std::vector<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// The items of each dropdown.
std::vector<std::string> dropdown_items(std::uint32_t id) {
    // These four dropdowns share one list; the items are copied, so each widget gets strings of
    // its own.
    if (id >= 4 && id <= 7) return {kWaveformNames.begin(), kWaveformNames.end()};
    switch (id) {
    case 38: case 39: return names({"Mix", "Ring", "PM", "FM"});
    case 50: return names({"Damped", "Smooth", "Linear", "Step", "Saw", "Square"});
    case 57: case 61:
        return names({"SK Lowpass 2", "MO Lowpass 4", "Acid Lowpass 4", "SK Bandpass 2", "MO Bandpass 4",
                      "SK Highpass 2", "MO Highpass 4", "Notch", "Comb+", "Comb-"});
    case 85: return names({"Single", "PP 1:1", "PP 1:1.3", "PP 1:2", "PP 2:1"});
    case 86: return names({"100ms", "1/8", "1/8.", "1/8T"});
    case 92: return names({"Soft", "Hard", "Fold", "Crush", "S+H"});
    case 129: case 137: case 141: return names({"0.1 Hz", "1 Hz", "10 Hz", "1/4", "1/4.", "1/4T"});
    case 131: return names({"Step", "Pulse", "Down", "Up", "Triangle"});
    case 146:
        return names({"Mod 1", "Mod 2", "Mod 3", "Mod 4", "Velocity", "Note", "Pressure", "Random", "Alternate",
                      "Macro X", "Macro Y", "Pitch Bend", "Mod Wheel"});
    case 157: return names({"Retrigger", "Legato", "Poly"});
    // An id not listed starts with an empty list. The preset dropdown, id 2, never comes here,
    // because make_control fills it itself.
    default: return {};
    }
}

// Both ends belong to the range: 0 to 4 means five positions.
struct SpinRange {
    int lo, hi, initial;
};
SpinRange spin_range(std::uint32_t id) {
    switch (id) {
    case 150: return {-24, 24, 0};    // semitones
    case 153: return {0, 24, 2};      // bend range, semitones
    case 152: return {0, 127, 48};    // fixed note
    // The spin button's value here is a position, not a voice count: position 3 stands for 5
    // voices.
    case 156: return {0, 4, 0};       // unison positions: 1, 2, 3, 5, 7 voices
    default: return {1, 16, 4};       // grid divisions
    }
}

// The two cells of the EQ band selector, drawn as text.
struct BandCellFace {
    // Borrowed, not owned: make_control passes the address of the skin's font, which has to
    // outlive the switch that paints with this face.
    const qor::BitmapFont* font;
    std::int32_t cell_width;
    std::uint32_t colour;
    std::uint32_t fill;

    // Paints one block of the two-cell strip: (sx, sy) is where the block starts within the strip,
    // (dx, dy) where it lands on the canvas. Both labels are drawn each time, and the source
    // offset decides which one falls inside the block.
    void operator()(qor::Canvas canvas, std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy,
                    std::int32_t w, std::int32_t h) const {
        qor::fill_rect(canvas, {dx, dy, dx + w, dy + h}, fill);
        // A canvas whose origin is the block's corner and whose size is the block's, so the text
        // below is placed relative to the block. The stride stays that of the whole canvas,
        // because the rows are still that far apart.
        const qor::Canvas block{canvas.pixels + dy * canvas.stride + dx, w, h, canvas.stride};
        const char* labels[] = {"BAND 1", "BAND 2"};
        for (int cell = 0; cell < 2; ++cell) {
            const qor::TextExtent e = qor::measure_text(*font, labels[cell]);
            // Centres the text in its cell; taking off e.left makes up for text that does not
            // start at 0. With cells 40 wide and an extent from 1 to 31, x is (40 - 30) / 2 - 1 =
            // 4 in the first cell and 44 in the second.
            const std::int32_t x = cell * cell_width + (cell_width - (e.right - e.left)) / 2 - e.left;
            // With sx = 40 in that example, "BAND 2" lands at 4 and "BAND 1" at -36, left of the
            // block.
            qor::draw_text(block, *font, x - sx, 4 - sy, colour, labels[cell]);
        }
    }
};

} // namespace

// The first EQ band is chosen only after the loop, once the controls of the table have been made.
void Editor::build_controls() {
    for (const layout::ControlPlace& place : layout::controls()) make_control(place);
    show_eq_band(0);
}

// Each case of the switch puts a widget into made, and the common tail registers it, adds it to
// its container and takes ownership. A case that makes nothing has to return before that tail. The
// preset dropdown is made here too, and build_browser hooks its click callback, so build_controls
// has to run before build_browser.
void Editor::make_control(const layout::ControlPlace& place) {
    if (place.container == Container::PresetBrowser) return;   // the browser's content comes with the browser
    const std::uint32_t id = place.id;
    const qor::Rect& r = place.rect;
    const std::int32_t x = r.left, y = r.top, w = r.width(), h = r.height();
    const qor::BitmapFont& font = skin.font;
    std::unique_ptr<qor::Control> made;

    auto toggle = [&](LabelFace off, LabelFace on) { made = std::make_unique<ToggleButton>(*this, x, y, w, h, id, off, on); };
    // Both faces share one mask and differ only in colour; the first is the cell that is off, the
    // second the one that is on.
    auto two_cells = [&](std::int32_t cell, std::int32_t gap, qor::MaskView mask) {
        made = std::make_unique<HSwitchControl>(*this, x, y, h, id, cell, 2, gap, CellFace{mask, colours::kSwitchOff, colours::kWell},
                                                CellFace{mask, colours::kWhite, colours::kAccent});
    };

    switch (place.widget) {
    case W::Knob:
        made = std::make_unique<Knob>(id, *this, x, y, 127, skin.mask(102), kKnobColour, knob_default(id));
        break;
    case W::ModKnob: {
        // The corner comes from the layout's own calculation instead of the row's rectangle,
        // unlike the plain knob above.
        const qor::Point at = layout::knob_origin(place);
        made = std::make_unique<ModKnob>(id, *this, Knob::Style{127, &skin.mask(102), kKnobColour}, at.x, at.y,
                                         knob_default(id));
        break;
    }
    case W::Slider:
        made = std::make_unique<HSliderControl>(id, *this, x, y, w, h, skin.mask(122).view(), w);
        break;
    case W::PanSlider:
        made = std::make_unique<PanSliderControl>(id, *this, x, y, skin.mask(114).view());
        break;
    case W::Dropdown:
    case W::PlainDropdown: {
        // Returning here leaves controls_[148] unset, so nothing may look up a widget by that id.
        if (id == 148) return;   // the source dropdown 146 serves both ids
        // The two kinds differ in the mask and in this flag.
        const bool spin = place.widget == W::Dropdown;
        auto dropdown = std::make_unique<DropdownWidget>(*this, x, y, w, h, id, font,
                                                         skin.mask(spin ? 107 : 117).view(), spin);
        // The preset dropdown starts with the current preset's name as its single item;
        // show_folder later replaces it with the names in a folder.
        dropdown->set_items(id == 2 ? std::vector<std::string>{plugin.preset_name} : dropdown_items(id));
        made = std::move(dropdown);
        break;
    }
    case W::ImageDropdown: {
        auto dropdown = std::make_unique<ImageDropdownWidget>(*this, x, y, w, h, id, font, skin.mask(117).view(),
                                                              skin.mask(128).view());
        dropdown->set_items(dropdown_items(id));
        made = std::move(dropdown);
        break;
    }
    case W::Toggle:
        // With image 118 only the icon's colour tells on from off; the other toggles change their
        // third colour as well.
        if (place.image == 118) {
            const qor::MaskView power = skin.mask(118).view();
            toggle({power, kSectionOff, 0}, {power, kSectionOn, 0});
        } else {
            // Image 124 holds several labels, and the row names the cell to cut out; any other
            // image is used whole.
            const qor::MaskView face = place.image == 124 ? skin.label_cell(place.cell) : skin.mask(place.image).view();
            toggle({face, kToggleOff, colours::kWell}, {face, colours::kWhite, kToggleOn});
        }
        break;
    case W::Switch:
        made = std::make_unique<SwitchControl>(*this, x, y, w, h, id, skin.mask(119).view(), 3);
        break;
    case W::HSwitch:
        // Each HSwitch id in the table needs a branch here, because the tail expects a widget. Ids
        // 97 and 98 cut overlapping pieces from image 136: columns 0 to 51 and 26 to 77, so two
        // cells of 26 each, with the middle cell shared.
        if (id == 69) two_cells(37, 1, skin.mask(132).view());
        else if (id == 73) two_cells(28, 0, skin.label_cell("TRI", 2));
        else if (id == 97) two_cells(26, 4, skin.columns(136, 0, 52));
        else if (id == 98) two_cells(26, 4, skin.columns(136, 26, 52));
        else if (id == 96)
            made = std::make_unique<HSwitchControl>(*this, x, y, h, id, w / 2, 2, 0,
                                                    BandCellFace{&font, w / 2, colours::kSwitchOff, colours::kWell},
                                                    BandCellFace{&font, w / 2, colours::kWhite, colours::kAccent});
        break;
    case W::PageSwitch: {
        // The image stacks both states: the off cells start at row 0 and the on cells at row h.
        const qor::ColorImage* pages = &skin.colour(134);
        made = std::make_unique<HSwitchControl>(*this, x, y, h, id, 72, 2, 0, ImageCopyPainter{pages, 0, 0},
                                                ImageCopyPainter{pages, 0, h});
        break;
    }
    case W::GridSwitch:
        made = std::make_unique<GridSwitch>(*this, x, y, id, 6, skin.mask(112).view());
        break;
    case W::SpinButton: {
        const SpinRange s = spin_range(id);
        made = std::make_unique<SpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::NoteSpinButton: {
        const SpinRange s = spin_range(id);
        made = std::make_unique<MidiNoteSpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::UnisonSpinButton: {
        const SpinRange s = spin_range(id);
        made = std::make_unique<UnisonSpinButton>(id, *this, x, y, w, font, s.lo, s.hi, s.initial);
        break;
    }
    case W::PhaseBar:
        made = std::make_unique<PhaseHBarWidget>(id, *this, x, y, w, h, h, font);
        break;
    case W::Ratio:
        made = std::make_unique<RatioWidget>(id, *this, skin.mask(103), x, y);
        break;
    case W::Button: {
        auto button = std::make_unique<Button>(*this, x, y, w, h, skin.mask(place.image).view(), kSaveNormal, kSaveHover);
        // A button with an id reports like any other control; one without an id acts only if it
        // shows the save icon. The id is captured by value because the callback outlives this
        // call.
        if (id != layout::kNoId) button->click_callback = [this, id] { control_changed(id); };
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
        // Samples the panel image under the middle of the picture, after shifting from container
        // to panel coordinates. With an offset of (0, 100), x = 10, y = 5, w = 20 and h = 8, that
        // is pixel (20, 109).
        const std::uint32_t under = skin.pixel(133, target.offset.x + x + w / 2, target.offset.y + y + h / 2);
        auto image = std::make_unique<ImageWidget>(*this, x, y, skin.mask(place.image).view(), 2, colours::kSkinLabel, under);
        // A borrowed pointer; owned_ keeps the widget alive.
        filter_label_ = image.get();
        made = std::move(image);
        break;
    }
    default:
        make_display(place, made);   // shapes, displays and source handles
        if (!made) return;           // headers are made apart
        break;
    }

    // Rows whose id lies outside the table, such as those without an id, cannot be found through
    // controls_ and need a member pointer if they are used later.
    if (id < kControlCount) controls_[id] = made.get();
    // Rows of the modulator panels' shared group live in the ADSR panel's container.
    const Container home = place.container == Container::ModulatorPanels ? Container::AdsrPanel : place.container;
    // Of two controls at one place, the one that names the other starts hidden, so they do not
    // cover each other.
    if (place.shares_place_with != layout::kNoId) made->visible = false;
    // Has to come before the move below, which leaves made empty. Containers and controls_ only
    // borrow the widget.
    container(home).add(*made);
    owned_.push_back(std::move(made));
}

} // namespace Morvane
