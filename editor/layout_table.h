#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/gui/canvas.h"

// Where everything of the editor sits: its containers, the section plates
// and titles painted into the backgrounds, and every control with its id,
// rectangle, widget kind and label. The editor binds its controls from this
// table and the skin generator paints the backgrounds from it, so a label or
// a slider track always lies where its control is.
namespace Morvane::layout {

enum class Container : std::uint8_t {
    Root,             // the whole window, background image 101
    SynthPage,        // image 133 rows 0..279
    EffectsPage,      // image 133 rows 280..559
    HeaderStrip,      // the eight modulator and Xform headers
    AdsrPanel,        // image 109 band 0
    MsegPanel,        // band 1
    LfoPanel,         // band 2
    XlfoPanel,        // band 3
    XformPanel,       // band 4
    ModulatorPanels,  // controls shared by the four modulator panels, inserted into the one shown
    WaveEditor,       // image 130
    EqBand1,
    EqBand2,
    DrawTools,        // wave editor strip, image 138 state 1
    HarmonicsTools,
    PresetBrowser,    // overlay
    MatrixPopup,      // overlay
};

struct ContainerPlace {
    Container container;
    Container parent;
    qor::Rect rect;  // in the parent's coordinates
    std::string_view name;
};

enum class Widget : std::uint8_t {
    Knob,             // 36 x 36 frame strip 102
    ModKnob,          // 48 x 48: a knob at (+6, +6) inside its modulation ring
    Slider,           // HSliderControl; its track is painted by the background
    PanSlider,        // PanSliderControl over the track mask 114
    Dropdown,         // DropdownWidget with spin arrows (image 107)
    PlainDropdown,    // DropdownWidget with the down arrow (image 117)
    ImageDropdown,    // ImageDropdownWidget
    Toggle,           // ToggleButton
    Switch,           // SwitchControl, positions stacked
    HSwitch,          // HSwitchControl, cells side by side
    PageSwitch,       // the top bar's HSwitchControl over image 134
    GridSwitch,       // 3 columns of 120 x 63 cells
    GridMenu,
    SpinButton,
    NoteSpinButton,
    UnisonSpinButton,
    PhaseBar,
    Ratio,            // RatioWidget, 76 x 28
    WaveDisplay,
    FilterGraph,
    ShapeEditor,      // envelope, MSEG, XLFO, Xform and wave point editors
    HarmonicsEditor,
    Button,
    DropdownButton,
    ModSource,        // a 16 x 16 modulation source handle
    ModHeader,        // 162 x 24
    Image,            // ImageWidget
    Label,            // LabelWidget
    MatrixRows,
};

// Where the background paints a control's label.
enum class LabelSide : std::uint8_t { None, Below, Above, Left, Right };

inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;  // a control the editor does not notify about

struct ControlPlace {
    std::uint32_t id;
    Container container;
    // The control's bounds in its container. A ModKnob's bounds are its
    // knob's 36 x 36 square grown by 6 on every side; knob_origin() gives the
    // position its constructor takes.
    qor::Rect rect;
    Widget widget;
    std::string_view label;
    LabelSide label_side;
    // Another control shown at the same place instead of this one (or kNoId).
    std::uint32_t shares_place_with = kNoId;
    int image = 0;  // the skin image the widget draws, when it is fixed (0: none or several)
    // For toggles and switches drawn from the label strip 124: the text of
    // the cell they show (a two-cell switch: its first cell, the second is
    // the next one).
    std::string_view cell = {};
};

// A plate painted into a background, with its title.
enum class Plate : std::uint8_t { Raised, Inset };
struct Section {
    Container container;
    qor::Rect rect;
    std::string_view title;
    Plate plate = Plate::Raised;
};

// A title painted at a given place (column headings inside a plate).
struct Caption {
    Container container;
    std::int32_t x;
    std::int32_t y;  // the top row of its capitals
    std::string_view text;
};

std::span<const ContainerPlace> containers();
std::span<const ControlPlace> controls();
std::span<const Section> sections();
std::span<const Caption> captions();

const ContainerPlace& container_place(Container container);
// The control with this id, or null.
const ControlPlace* find_control(std::uint32_t id);

// The (x, y) a Knob or ModKnob constructor takes: its knob's top-left.
inline qor::Point knob_origin(const ControlPlace& place) {
    return place.widget == Widget::ModKnob ? qor::Point{place.rect.left + 6, place.rect.top + 6}
                                           : qor::Point{place.rect.left, place.rect.top};
}

// The part of a control the background puts a well under: a ratio
// widget's digits, a phase bar's bar; else the bounds.
inline qor::Rect well_rect(const ControlPlace& place) {
    const qor::Rect& r = place.rect;
    switch (place.widget) {
    case Widget::Ratio: return {r.left - 3, r.top - 3, r.right + 1, r.top + 21};
    case Widget::PhaseBar: return {r.left, r.top, r.right, r.top + (r.height() < 17 ? r.height() : 17)};
    default: return r;
    }
}

// The rectangle a control's painted label is placed against: what the eye
// sees of the control. A ModKnob's knob inside its ring (the ring leaves the
// bottom of its bounds open); else the bounds, which for the ratio widget
// and the phase bar include the rows their modulation bars are drawn in.
inline qor::Rect label_anchor(const ControlPlace& place) {
    const qor::Rect& r = place.rect;
    if (place.widget == Widget::ModKnob) return {r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
    return r;
}

// The container whose background a control's label and track are painted
// into: the panel itself, or for the containers without a background (EQ
// bands, header strip, tool strips) the nearest ancestor that has one, with
// the offset from the container to that ancestor.
struct PaintTarget {
    Container container;
    qor::Point offset;
};
PaintTarget paint_target(Container container);

} // namespace Morvane::layout
