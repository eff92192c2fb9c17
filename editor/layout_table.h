#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/gui/canvas.h"

// Where everything of the editor sits: its containers, the section plates
// and titles painted into the backgrounds, and every control with its id,
// rectangle, widget kind and label. The editor makes its controls from this
// table and the skin generator paints the backgrounds from it, so a label or
// a slider track always lies where its control is. What a control does is
// its row in the binding table (control_bindings.h), indexed by the same id.
// Data only: the skin generator and the tools link it without the editor.
namespace Morvane {

// Every control of the editor by name. The numbers are the controls' ids:
// widgets report them, drags carry them as payloads (a source's handle or
// header) and the morvane tool takes them on its command line, so a
// control keeps its number. Families run in order from their first member:
// wave slots 0..3 (oscillator 1's A and B, then oscillator 2's), oscillators
// 0..1, headers 0..7 (Mod 1..4, then Xform 1..4).
enum class ControlId : std::uint32_t {
    // Top bar and the preset browser.
    PageSwitch = 0,
    FolderList = 1,
    PresetDropdown = 2,
    PresetList = 3,
    // Wave slots: one family of four per control.
    Osc1WaveAWaveform = 4, Osc1WaveBWaveform = 5, Osc2WaveAWaveform = 6, Osc2WaveBWaveform = 7,
    Osc1WaveADisplay = 8, Osc1WaveBDisplay = 9, Osc2WaveADisplay = 10, Osc2WaveBDisplay = 11,
    Osc1WaveARatio = 12, Osc1WaveBRatio = 13, Osc2WaveARatio = 14, Osc2WaveBRatio = 15,
    Osc1WaveAPhase = 16, Osc1WaveBPhase = 17, Osc2WaveAPhase = 18, Osc2WaveBPhase = 19,
    Osc1WaveAFollowsPhase = 20, Osc1WaveBFollowsPhase = 21, Osc2WaveAFollowsPhase = 22, Osc2WaveBFollowsPhase = 23,
    Osc1WaveAFollowsPitch = 24, Osc1WaveBFollowsPitch = 25, Osc2WaveAFollowsPitch = 26, Osc2WaveBFollowsPitch = 27,
    // Oscillators: one family of two per control.
    Osc1NoiseColor = 28, Osc2NoiseColor = 29,
    Osc1NoiseHighpass = 30, Osc2NoiseHighpass = 31,
    Osc1NoiseLowpass = 32, Osc2NoiseLowpass = 33,
    Osc1On = 34, Osc2On = 35,
    Osc1XMod = 36, Osc2XMod = 37,
    Osc1XModMode = 38, Osc2XModMode = 39,
    Osc1Sync = 40, Osc2Sync = 41,
    Osc1Amp = 42, Osc2Amp = 43,
    Osc1BypassFilters = 44, Osc2BypassFilters = 45,
    Osc1Unison = 46, Osc2Unison = 47,
    // The wave editor, for the slot it shows.
    WaveEditorSource = 48,          // drawn points or harmonics
    WaveEditorHarmonics = 49,       // the sixteen harmonic bars
    WaveEditorHarmonicsMode = 50,
    WaveEditorDrawMode = 51,
    WaveEditorSnap = 52,
    WaveEditorGridColumns = 53,
    WaveEditorGridRows = 54,
    WaveEditorPoints = 55,
    // Filters.
    Filter1On = 56, Filter1Type = 57, Filter1Cutoff = 58, Filter1Q = 59,
    Filter2On = 60, Filter2Type = 61, Filter2Cutoff = 62, Filter2Q = 63,
    FilterRouting = 64, FilterLink = 65, FilterOffset = 66, FilterBalance = 67,
    // Effects.
    PhaserOn = 68, PhaserPolarity = 69, PhaserFreq = 70, PhaserFeedback = 71,
    ChorusOn = 72, ChorusShape = 73, ChorusTwoVoices = 74, ChorusRate = 75, ChorusDepth = 76, ChorusMix = 77,
    ReverbOn = 78, ReverbDiffusion = 79, ReverbSize = 80, ReverbColor = 81, ReverbTime = 82, ReverbMix = 83,
    DelayOn = 84, DelayMode = 85, DelayTimeBase = 86, DelayFactor = 87, DelayColor = 88, DelayFeedback = 89,
    DelayMix = 90,
    DistortOn = 91, DistortType = 92, DistortDrive = 93, DistortOutput = 94,
    EqOn = 95, EqEditBand = 96, Eq1Shape = 97, Eq2Shape = 98,
    EqFreq1 = 99, EqFreq2 = 100, EqQ1 = 101, EqQ2 = 102, EqGain1 = 103, EqGain2 = 104,
    // Sources and macros.
    NoteSource = 105, VelocitySource = 106, MacroX = 107, MacroY = 108, MacroXSource = 109, MacroYSource = 110,
    // Headers: a family of eight.
    Mod1Header = 111, Mod2Header = 112, Mod3Header = 113, Mod4Header = 114,
    Xform1Header = 115, Xform2Header = 116, Xform3Header = 117, Xform4Header = 118,
    // The modulator panels, for the selected modulator.
    ModAmount = 119, ModRate = 120, ModUnipolar = 121,
    ModAttack = 122, ModDecay = 123, ModSustain = 124, ModRelease = 125, ModAttackCurve = 126,
    ModDecayCurve = 127,
    MsegPoints = 128, MsegRateMode = 129,
    // The shape editors' tools, shared by the MSEG, XLFO and Xform panels.
    ShapeFollow = 130, ShapeDrawStyle = 131, ShapeSnap = 132, ShapeDrawMode = 133, ShapeGridColumns = 134,
    ShapeGridRows = 135,
    LfoShape = 136, LfoRateMode = 137, LfoGlobal = 138, LfoPhase = 139,
    XlfoPoints = 140, XlfoRateMode = 141, XlfoGlobal = 142, XlfoPhase = 143,
    // The Xform panel, for the selected Xform.
    XformCurve = 144, XformAmount = 145, XformSource = 146, XformSlew = 147,
    XformSourceAlias = 148,   // a second id of the source dropdown
    // Pitch, voice, unison and output.
    Glide = 149, Tune = 150, FixedPitch = 151, FixedNote = 152, BendRange = 153,
    UnisonDetune = 154, UnisonStereo = 155, UnisonVoices = 156,
    VoiceMode = 157, VoicePan = 158,
    Oversampling = 159, EffectsOn = 160, MasterVolume = 161,
    // The matrix popup.
    MatrixAdd = 162,
    MatrixRows = 163,
    // The logo in the top bar: a press opens the zoom menu.
    ZoomMenu = 164,

    None = 0xFFFFFFFFu,   // a control the editor does not notify about
};

constexpr std::uint32_t number(ControlId id) { return static_cast<std::uint32_t>(id); }
inline constexpr std::uint32_t kControlCount = number(ControlId::ZoomMenu) + 1;
// The member `index` of the family whose first member is `first`.
constexpr ControlId nth(ControlId first, int index) {
    return static_cast<ControlId>(number(first) + static_cast<std::uint32_t>(index));
}
constexpr ControlId wave_waveform(int slot) { return nth(ControlId::Osc1WaveAWaveform, slot); }
constexpr ControlId wave_display(int slot) { return nth(ControlId::Osc1WaveADisplay, slot); }
constexpr ControlId wave_follows_phase(int slot) { return nth(ControlId::Osc1WaveAFollowsPhase, slot); }
constexpr ControlId wave_follows_pitch(int slot) { return nth(ControlId::Osc1WaveAFollowsPitch, slot); }
// k = 0..3: Mod k + 1; 4..7: Xform k - 3.
constexpr ControlId mod_header(int k) { return nth(ControlId::Mod1Header, k); }

} // namespace Morvane

namespace Morvane::layout {

inline constexpr ControlId kNoId = ControlId::None;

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

struct ControlPlace {
    ControlId id;
    Container container;
    // The control's bounds in its container. A ModKnob's bounds are its
    // knob's 36 x 36 square grown by 6 on every side; knob_origin() gives the
    // position its constructor takes.
    qor::Rect rect;
    Widget widget;
    std::string_view label;
    LabelSide label_side;
    // Another control shown at the same place instead of this one (or kNoId).
    ControlId shares_place_with = kNoId;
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
const ControlPlace* find_control(ControlId id);
// The same for a number (a payload, a command line's): null for numbers no control has.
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
