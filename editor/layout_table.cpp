/*
 * Holds the editor window's fixed geometry as constant tables and answers lookups on them. Small
 * constexpr helpers and macros turn short entries into full rows: containers, the controls inside
 * them, the plates behind those, and loose captions. A control, plate or caption is placed in its
 * container's coordinates, and a container in its parent's, so a position in the window is the sum
 * along that chain. An index from id to row is computed at compile time from the control table,
 * and the lookups read it. Nothing changes at run time, so calls may come in whatever order, and
 * no zoom is applied to the numbers here.
 */
#include "editor/layout_table.h"

#include <array>
#include <stdexcept>

namespace Morvane::layout {
namespace {

using C = Container;
using W = Widget;
using L = LabelSide;
using Id = ControlId;

// Turns a position and a size into the edges that a Rect stores. box(189, 63, 360, 126) gives
// {189, 63, 549, 189}. Rows below use both forms: numbers in plain braces are left, top, right and
// bottom, so the same four numbers in braces would be only 171 wide and 63 high.
constexpr qor::Rect box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Knobs are placed by their knob's top-left, as their constructors are.
constexpr ControlPlace knob(Id id, C c, int x, int y, std::string_view label) {
    // The size is fixed here at 36 x 36, so a row gives only the corner. The values go by
    // position: kNoId is the place shared with another control, and 102 is the image. A field put
    // in front of these in ControlPlace has to be added here, in mod_knob() and in control().
    return {id, c, box(x, y, 36, 36), W::Knob, label, L::Below, kNoId, 102};
}
// Takes the same corner as knob(), so a row can change between the two kinds without its numbers
// being worked out again. The optional last argument names the control whose place this one
// shares, as FilterOffset does with Filter2Cutoff, both at 913, 187.
constexpr ControlPlace mod_knob(Id id, C c, int x, int y, std::string_view label, Id shares = kNoId) {
    // The stored rect is 6 px larger than the 36 px knob on each side: 6 + 36 + 6 = 48. Filter1Q,
    // given as 753, 187, is stored as {747, 181, 795, 229}. Code that reads the table sees this
    // outer rect, not the knob's own corner.
    return {id, c, box(x - 6, y - 6, 48, 48), W::ModKnob, label, L::Below, shares, 102};
}
// The general form, for widgets without a fixed size. The rect is stored as given, without the
// margin mod_knob() adds. Left-out arguments mean no label, no label side and image 0.
constexpr ControlPlace control(Id id, C c, qor::Rect r, W w, std::string_view label = {}, L side = L::None,
                               int image = 0) {
    // Sharing a place is not a parameter here: the row starts with kNoId, and sharing() sets it
    // afterwards.
    return {id, c, r, w, label, side, kNoId, image};
}
// A macro reads like a source: its handle, its name, then its knob.
constexpr ControlPlace sided(ControlPlace p, L side) {
    // The parameter is a copy, so this changes only the row being built. It replaces the L::Below
    // that knob() sets. For Macro X the handle ends at 793 + 16 = 809 and the knob starts at 873,
    // which leaves 64 px between them for the name.
    p.label_side = side;
    return p;
}
// Marks a row as taking the place of another control. It only records the other id: the rects are
// neither copied nor compared, so both rows must be kept in step by hand. They need not be equal:
// WaveEditorHarmonics at {18, 44, 642, 318} lies just inside WaveEditorPoints at {14, 42, 646,
// 320}.
constexpr ControlPlace sharing(ControlPlace p, Id other) {
    // The link goes one way. The row of the other control does not name this one, so finding both
    // from that side takes a search of the table.
    p.shares_place_with = other;
    return p;
}

// Used by power() alone, which gives it to the on/off toggles of the oscillators, filters and
// effects.
constexpr int kPowerImage = 118;
// The ChorusShape row writes this number out as 124, so a change here has to be made there too.
constexpr int kToggleLabelImage = 124;
// A section or oscillator on/off toggle: the power icon.
constexpr ControlPlace power(Id id, C c, int x, int y) {
    // The size is fixed at 16 x 17 and there is no label text, since the section's title or a
    // caption names what is switched.
    return control(id, c, box(x, y, 16, 17), W::Toggle, {}, L::None, kPowerImage);
}
// A toggle button showing one label of image 124.
constexpr ControlPlace labelled_toggle(Id id, C c, qor::Rect r, std::string_view cell) {
    // The label stays empty on purpose: the text of these toggles is part of the image, and the
    // cell chosen below says which one.
    ControlPlace place = control(id, c, r, W::Toggle, {}, L::None, kToggleLabelImage);
    // control() has no parameter for the cell, so it is set on the finished row. The string must
    // match a label of the image, and nothing here checks that it does.
    place.cell = cell;
    return place;
}

// Each rect is in the coordinates of the parent named beside it. Root is its own parent, so a walk
// up the parents must stop there or it never ends. The modulator panels share one rect, and the
// wave editor covers both them and the header strip, from 338 to 672. XformPanel and
// ModulatorPanels also put knobs at the same spots, 27, 39 and 27, 131, so showing both at once
// would lay one set over the other.
constexpr std::array kContainers{
    ContainerPlace{C::Root, C::Root, {0, 0, 1046, 674}, "root"},
    ContainerPlace{C::SynthPage, C::Root, {2, 50, 1044, 330}, "synth page"},
    ContainerPlace{C::EffectsPage, C::Root, {2, 50, 1044, 330}, "effects page"},
    ContainerPlace{C::HeaderStrip, C::Root, {2, 338, 662, 390}, "header strip"},
    ContainerPlace{C::AdsrPanel, C::Root, {2, 394, 662, 672}, "ADSR panel"},
    ContainerPlace{C::MsegPanel, C::Root, {2, 394, 662, 672}, "MSEG panel"},
    ContainerPlace{C::LfoPanel, C::Root, {2, 394, 662, 672}, "LFO panel"},
    ContainerPlace{C::XlfoPanel, C::Root, {2, 394, 662, 672}, "XLFO panel"},
    ContainerPlace{C::XformPanel, C::Root, {2, 394, 662, 672}, "Xform panel"},
    ContainerPlace{C::ModulatorPanels, C::Root, {2, 394, 662, 672}, "modulator panels"},
    ContainerPlace{C::WaveEditor, C::Root, {2, 338, 662, 672}, "wave editor"},
    ContainerPlace{C::EqBand1, C::EffectsPage, {700, 211, 882, 263}, "EQ band 1"},
    ContainerPlace{C::EqBand2, C::EffectsPage, {700, 211, 882, 263}, "EQ band 2"},
    ContainerPlace{C::DrawTools, C::WaveEditor, {356, 10, 568, 32}, "draw tools"},
    ContainerPlace{C::HarmonicsTools, C::WaveEditor, {356, 10, 568, 32}, "harmonics tools"},
    ContainerPlace{C::PresetBrowser, C::Root, {93, 60, 953, 540}, "preset browser"},
    ContainerPlace{C::MatrixPopup, C::Root, {371, 259, 839, 428}, "matrix popup"},
};

// The synth page: an oscillator panel at x 0 and 364, each with its wave slot
// A at +16 and B at +228 and a middle column of oscillator controls.
constexpr int kOscX[2] = {0, 364};
// Slot s belongs to oscillator s / 2, so oscillator o owns slots 2 * o and 2 * o + 1; the macros
// below count on this order. The values are kOscX plus 16 or 228: 364 + 16 = 380 and 364 + 228 =
// 592. They are written out here and again as the left edges of the four inset plates in
// kSections, so a slot moves only if both are changed.
constexpr int kSlotX[4] = {16, 228, 380, 592};

// The controls of wave slot s inside its 128-wide slot plate.
#define WAVE_SLOT(s)                                                                                         \
    control(wave_waveform(s), C::SynthPage, box(kSlotX[s] + 4, 50, 120, 22), W::Dropdown, {}, L::None, 107), \
        control(wave_display(s), C::SynthPage, box(kSlotX[s] + 4, 77, 120, 50), W::WaveDisplay, {}, L::None,  \
                120),                                                                                        \
        control(nth(Id::Osc1WaveARatio, s), C::SynthPage, box(kSlotX[s] + 7, 135, 76, 28), W::Ratio, "RATIO", \
                L::Below, 103),                                                                              \
        labelled_toggle(wave_follows_pitch(s), C::SynthPage, box(kSlotX[s] + 90, 134, 30, 21), "KEY"),       \
        control(nth(Id::Osc1WaveAPhase, s), C::SynthPage, box(kSlotX[s] + 4, 179, 82, 24), W::PhaseBar,       \
                "PHASE", L::Below),                                                                          \
        labelled_toggle(wave_follows_phase(s), C::SynthPage, box(kSlotX[s] + 90, 177, 30, 21), "PHS")

// The oscillator's own controls: middle column and the row under the slots.
#define OSCILLATOR(o)                                                                                        \
    power(nth(Id::Osc1On, o), C::SynthPage, kOscX[o] + 336, 8),                                              \
        mod_knob(nth(Id::Osc1XMod, o), C::SynthPage, kOscX[o] + 168, 46, "XMOD"),                            \
        control(nth(Id::Osc1XModMode, o), C::SynthPage, box(kOscX[o] + 150, 106, 72, 22), W::Dropdown, {},    \
                L::None, 107),                                                                               \
        mod_knob(nth(Id::Osc1Amp, o), C::SynthPage, kOscX[o] + 168, 146, "AMP"),                             \
        knob(nth(Id::Osc1NoiseColor, o), C::SynthPage, kOscX[o] + 168, 212, "NOISE"),                        \
        labelled_toggle(nth(Id::Osc1Sync, o), C::SynthPage, box(kSlotX[2 * o] + 4, 240, 34, 21), "SYNC"),    \
        labelled_toggle(nth(Id::Osc1BypassFilters, o), C::SynthPage, box(kSlotX[2 * o] + 42, 240, 28, 21),    \
                        "DRY"),                                                                              \
        labelled_toggle(nth(Id::Osc1Unison, o), C::SynthPage, box(kSlotX[2 * o] + 74, 240, 48, 21),           \
                        "UNISON"),                                                                           \
        labelled_toggle(nth(Id::Osc1NoiseHighpass, o), C::SynthPage, box(kSlotX[2 * o + 1] + 4, 240, 26, 21), \
                        "HP"),                                                                               \
        labelled_toggle(nth(Id::Osc1NoiseLowpass, o), C::SynthPage, box(kSlotX[2 * o + 1] + 34, 240, 26, 21), \
                        "LP")

// An EQ band's knob group; both bands sit at the same place.
#define EQ_BAND(b, c)                                                                                        \
    mod_knob(nth(Id::EqFreq1, b), c, 8, 8, "FREQ"), knob(nth(Id::EqQ1, b), c, 74, 8, "Q"),                    \
        mod_knob(nth(Id::EqGain1, b), c, 140, 8, "GAIN")

// The array's length comes from its rows, and each macro call adds several. Positions are relative
// to the container: Filter1Cutoff at 821, 187 on the synth page, which starts at 2, 50, has its
// knob at 823, 237 in the window. Rows with kNoId cannot be found by id; the two FilterGraph rows,
// for example, differ only in container, rect and what follows from them. An id should have one
// row, because the index keeps the first and ignores later ones.
constexpr std::array kControls{
    // Top bar.
    control(Id::PageSwitch, C::Root, box(194, 10, 144, 26), W::PageSwitch, {}, L::None, 134),
    control(Id::PresetDropdown, C::Root, {422, 12, 624, 34}, W::Dropdown, {}, L::None, 107),   // previous and next step through the folder
    control(kNoId, C::Root, {632, 13, 652, 33}, W::Button, {}, L::None, 129),  // save
    control(kNoId, C::Root, {956, 24, 1036, 40}, W::Label),                    // version
    // Over the logo, which the background paints: it draws nothing of its own.
    control(Id::ZoomMenu, C::Root, {12, 8, 148, 40}, W::DropdownButton),

    // Sources and macros: each handle with its name to its right.
    control(Id::NoteSource, C::Root, box(670, 338, 16, 16), W::ModSource, "NOTE", L::Right, 113),
    control(Id::VelocitySource, C::Root, box(670, 366, 16, 16), W::ModSource, "VELOCITY", L::Right, 113),
    control(Id::MacroXSource, C::Root, box(793, 356, 16, 16), W::ModSource, {}, L::None, 113),
    control(Id::MacroYSource, C::Root, box(920, 356, 16, 16), W::ModSource, {}, L::None, 113),
    sided(knob(Id::MacroX, C::Root, 873, 346, "MACRO X"), L::Left),
    sided(knob(Id::MacroY, C::Root, 1000, 346, "MACRO Y"), L::Left),

    // Pitch.
    knob(Id::Glide, C::Root, 694, 466, "GLIDE"),
    control(Id::Tune, C::Root, {756, 459, 804, 479}, W::SpinButton, "TUNE", L::Above),
    sharing(control(Id::FixedNote, C::Root, {756, 459, 804, 479}, W::NoteSpinButton), Id::Tune),
    labelled_toggle(Id::FixedPitch, C::Root, {756, 484, 803, 504}, "FIXED"),
    control(Id::BendRange, C::Root, {824, 459, 872, 479}, W::SpinButton, "BEND", L::Above),
    // Voice.
    control(Id::VoiceMode, C::Root, {918, 458, 1018, 480}, W::Dropdown, "MODE", L::Above, 107),
    control(Id::VoicePan, C::Root, box(918, 490, 100, 28), W::PanSlider, "PAN", L::Below, 114),
    // Unison.
    knob(Id::UnisonDetune, C::Root, 694, 606, "DETUNE"),
    knob(Id::UnisonStereo, C::Root, 762, 606, "STEREO"),
    control(Id::UnisonVoices, C::Root, {824, 603, 872, 623}, W::UnisonSpinButton, "VOICES", L::Above),
    // Global.
    labelled_toggle(Id::Oversampling, C::Root, {910, 603, 957, 624}, "2x"),
    labelled_toggle(Id::EffectsOn, C::Root, {910, 628, 957, 649}, "FX"),
    knob(Id::MasterVolume, C::Root, 985, 606, "VOLUME"),

    // Headers: Mod 1..4 on the first row, Xform 1..4 under them.
    control(Id::Mod1Header, C::HeaderStrip, box(0, 0, 162, 24), W::ModHeader),
    control(Id::Mod2Header, C::HeaderStrip, box(166, 0, 162, 24), W::ModHeader),
    control(Id::Mod3Header, C::HeaderStrip, box(332, 0, 162, 24), W::ModHeader),
    control(Id::Mod4Header, C::HeaderStrip, box(498, 0, 162, 24), W::ModHeader),
    control(Id::Xform1Header, C::HeaderStrip, box(0, 28, 162, 24), W::ModHeader),
    control(Id::Xform2Header, C::HeaderStrip, box(166, 28, 162, 24), W::ModHeader),
    control(Id::Xform3Header, C::HeaderStrip, box(332, 28, 162, 24), W::ModHeader),
    control(Id::Xform4Header, C::HeaderStrip, box(498, 28, 162, 24), W::ModHeader),

    // Synth page: oscillators and their wave slots.
    OSCILLATOR(0),
    OSCILLATOR(1),
    WAVE_SLOT(0),
    WAVE_SLOT(1),
    WAVE_SLOT(2),
    WAVE_SLOT(3),

    // Synth page: filters.
    power(Id::Filter1On, C::SynthPage, 750, 32),
    control(Id::Filter1Type, C::SynthPage, {772, 32, 848, 52}, W::PlainDropdown, {}, L::None, 117),
    power(Id::Filter2On, C::SynthPage, 889, 32),
    control(Id::Filter2Type, C::SynthPage, {911, 32, 987, 52}, W::PlainDropdown, {}, L::None, 117),
    control(kNoId, C::SynthPage, {750, 60, 980, 174}, W::FilterGraph),
    control(Id::FilterRouting, C::SynthPage, {988, 50, 1023, 140}, W::Switch, "ROUTE", L::Below, 119),
    mod_knob(Id::Filter1Q, C::SynthPage, 753, 187, "RESO"),
    mod_knob(Id::Filter1Cutoff, C::SynthPage, 821, 187, "CUTOFF"),
    control(Id::FilterLink, C::SynthPage, {871, 195, 899, 214}, W::Toggle, {}, L::None, 121),
    mod_knob(Id::Filter2Cutoff, C::SynthPage, 913, 187, {}),  // labelled by the image below, FREQ or OFFSET
    mod_knob(Id::FilterOffset, C::SynthPage, 913, 187, {}, Id::Filter2Cutoff),
    control(kNoId, C::SynthPage, box(907, 226, 47, 10), W::Image, {}, L::None, 106),  // on the labels' row
    mod_knob(Id::Filter2Q, C::SynthPage, 981, 187, "RESO"),
    control(Id::FilterBalance, C::SynthPage, {813, 243, 957, 263}, W::Slider, "BALANCE", L::Left, 122),

    // Effects page, left to right.
    power(Id::DistortOn, C::EffectsPage, 78, 9),
    control(Id::DistortType, C::EffectsPage, {20, 57, 92, 79}, W::Dropdown, "TYPE", L::Above, 107),
    mod_knob(Id::DistortDrive, C::EffectsPage, 38, 127, "DRIVE"),
    mod_knob(Id::DistortOutput, C::EffectsPage, 38, 219, "OUTPUT"),

    power(Id::PhaserOn, C::EffectsPage, 192, 9),
    control(Id::PhaserPolarity, C::EffectsPage, box(133, 60, 75, 16), W::HSwitch, "POLARITY", L::Above, 132),
    knob(Id::PhaserFeedback, C::EffectsPage, 151, 127, "FEEDBACK"),
    mod_knob(Id::PhaserFreq, C::EffectsPage, 151, 219, "FREQ"),

    power(Id::ChorusOn, C::EffectsPage, 344, 9),
    [] {
        // Built in a lambda called on the spot, because this row needs both a label above it and a
        // cell of the image. control() cannot set a cell, and labelled_toggle() would make it a
        // Toggle without a label. The call yields a plain ControlPlace, as the array needs.
        ControlPlace shape = control(Id::ChorusShape, C::EffectsPage, {256, 57, 312, 78}, W::HSwitch, "LFO", L::Above, 124);
        shape.cell = "TRI";  // and SIN
        return shape;
    }(),
    labelled_toggle(Id::ChorusTwoVoices, C::EffectsPage, {326, 57, 354, 78}, "2V"),
    mod_knob(Id::ChorusRate, C::EffectsPage, 283, 127, "RATE"),
    mod_knob(Id::ChorusDepth, C::EffectsPage, 252, 219, "DEPTH"),
    mod_knob(Id::ChorusMix, C::EffectsPage, 318, 219, "MIX"),

    power(Id::ReverbOn, C::EffectsPage, 496, 9),
    labelled_toggle(Id::ReverbDiffusion, C::EffectsPage, {427, 57, 483, 78}, "DIFFUSE"),
    knob(Id::ReverbSize, C::EffectsPage, 404, 127, "SIZE"),
    knob(Id::ReverbColor, C::EffectsPage, 470, 127, "COLOR"),
    mod_knob(Id::ReverbTime, C::EffectsPage, 404, 219, "TIME"),
    mod_knob(Id::ReverbMix, C::EffectsPage, 470, 219, "MIX"),

    power(Id::DelayOn, C::EffectsPage, 648, 9),
    control(Id::DelayMode, C::EffectsPage, {550, 35, 664, 57}, W::Dropdown, {}, L::None, 107),
    control(Id::DelayTimeBase, C::EffectsPage, {550, 61, 664, 83}, W::Dropdown, {}, L::None, 107),
    mod_knob(Id::DelayFactor, C::EffectsPage, 556, 127, "TIME"),
    knob(Id::DelayColor, C::EffectsPage, 622, 127, "COLOR"),
    mod_knob(Id::DelayFeedback, C::EffectsPage, 556, 219, "FEEDBACK"),
    mod_knob(Id::DelayMix, C::EffectsPage, 622, 219, "MIX"),

    power(Id::EqOn, C::EffectsPage, 866, 9),
    control(kNoId, C::EffectsPage, {700, 34, 1026, 140}, W::FilterGraph),
    control(Id::Eq1Shape, C::EffectsPage, {705, 147, 761, 161}, W::HSwitch, "BAND 1", L::Right, 136),
    control(Id::Eq2Shape, C::EffectsPage, {823, 147, 879, 161}, W::HSwitch, "BAND 2", L::Right, 136),
    control(Id::EqEditBand, C::EffectsPage, box(910, 227, 116, 21), W::HSwitch, "EDIT BAND", L::Above),
    EQ_BAND(0, C::EqBand1),
    EQ_BAND(1, C::EqBand2),

    // The controls every modulator panel shows.
    mod_knob(Id::ModAmount, C::ModulatorPanels, 27, 39, "AMOUNT"),
    mod_knob(Id::ModRate, C::ModulatorPanels, 27, 131, "RATE"),
    labelled_toggle(Id::ModUnipolar, C::ModulatorPanels, box(32, 215, 26, 21), "UNI"),

    // ADSR.
    control(kNoId, C::AdsrPanel, {92, 14, 646, 206}, W::ShapeEditor),
    knob(Id::ModAttack, C::AdsrPanel, 94, 222, "ATTACK"),
    knob(Id::ModDecay, C::AdsrPanel, 174, 222, "DECAY"),
    knob(Id::ModSustain, C::AdsrPanel, 254, 222, "SUSTAIN"),
    knob(Id::ModRelease, C::AdsrPanel, 334, 222, "RELEASE"),
    knob(Id::ModAttackCurve, C::AdsrPanel, 412, 226, "A"),
    knob(Id::ModDecayCurve, C::AdsrPanel, 462, 226, "D/R"),

    // MSEG.
    control(Id::MsegPoints, C::MsegPanel, box(92, 14, 554, 224), W::ShapeEditor, {}, L::None, 123),
    control(Id::MsegRateMode, C::MsegPanel, {14, 186, 76, 208}, W::PlainDropdown, {}, L::None, 117),
    control(Id::ShapeFollow, C::MsegPanel, box(92, 249, 22, 20), W::Toggle, "FOLLOW", L::Right, 127),
    control(Id::ShapeDrawStyle, C::MsegPanel, {310, 249, 386, 269}, W::ImageDropdown, "SHAPE", L::Left, 128),
    control(Id::ShapeSnap, C::MsegPanel, {436, 249, 458, 269}, W::Toggle, {}, L::None, 111),
    control(Id::ShapeDrawMode, C::MsegPanel, {466, 249, 486, 269}, W::Toggle, {}, L::None, 110),
    control(Id::ShapeGridRows, C::MsegPanel, box(529, 249, 40, 20), W::SpinButton),
    control(Id::ShapeGridColumns, C::MsegPanel, box(607, 249, 40, 20), W::SpinButton),

    // LFO: the grid is 3 x 2 cells of 120 x 63.
    control(Id::LfoShape, C::LfoPanel, box(189, 63, 360, 126), W::GridSwitch, "SHAPE", L::Above, 112),
    control(Id::LfoRateMode, C::LfoPanel, {14, 186, 76, 208}, W::PlainDropdown, {}, L::None, 117),
    labelled_toggle(Id::LfoGlobal, C::LfoPanel, {17, 245, 73, 266}, "GLOBAL"),
    control(Id::LfoPhase, C::LfoPanel, {140, 251, 222, 268}, W::PhaseBar, "PHASE", L::Left),

    // XLFO.
    control(Id::XlfoPoints, C::XlfoPanel, box(92, 14, 554, 224), W::ShapeEditor, {}, L::None, 123),
    control(Id::XlfoRateMode, C::XlfoPanel, {14, 186, 76, 208}, W::PlainDropdown, {}, L::None, 117),
    labelled_toggle(Id::XlfoGlobal, C::XlfoPanel, {17, 245, 73, 266}, "GLOBAL"),
    control(Id::XlfoPhase, C::XlfoPanel, {140, 251, 222, 268}, W::PhaseBar, "PHASE", L::Left),

    // Xform.
    mod_knob(Id::XformAmount, C::XformPanel, 27, 39, "AMOUNT"),
    knob(Id::XformSlew, C::XformPanel, 27, 131, "SLEW"),
    control(Id::XformCurve, C::XformPanel, box(92, 14, 554, 224), W::ShapeEditor, {}, L::None, 123),
    control(Id::XformSource, C::XformPanel, {90, 250, 192, 272}, W::PlainDropdown, "SOURCE", L::Left, 117),
    sharing(control(Id::XformSourceAlias, C::XformPanel, {90, 250, 192, 272}, W::PlainDropdown), Id::XformSource),

    // Wave editor.
    labelled_toggle(Id::WaveEditorSource, C::WaveEditor, {14, 11, 70, 32}, "HARM"),
    control(Id::WaveEditorSnap, C::WaveEditor, {580, 11, 600, 31}, W::Button, {}, L::None, 111),
    control(Id::WaveEditorDrawMode, C::WaveEditor, {624, 11, 644, 31}, W::Button, {}, L::None, 110),
    control(Id::WaveEditorPoints, C::WaveEditor, box(14, 42, 632, 278), W::ShapeEditor, {}, L::None, 123),
    sharing(control(Id::WaveEditorHarmonics, C::WaveEditor, box(18, 44, 624, 274), W::HarmonicsEditor, {}, L::None, 140),
            Id::WaveEditorPoints),
    control(Id::WaveEditorGridColumns, C::DrawTools, box(93, 1, 40, 20), W::SpinButton),
    control(Id::WaveEditorGridRows, C::DrawTools, box(171, 1, 40, 20), W::SpinButton),
    control(Id::WaveEditorHarmonicsMode, C::HarmonicsTools, {90, 0, 212, 22}, W::PlainDropdown, {}, L::None, 117),

    // Preset browser and matrix popup (overlays).
    control(Id::FolderList, C::PresetBrowser, {20, 20, 180, 420}, W::GridMenu),
    control(Id::PresetList, C::PresetBrowser, {200, 20, 840, 420}, W::GridMenu),
    control(kNoId, C::PresetBrowser, {720, 440, 800, 460}, W::Button, {}, L::None, 139),
    control(kNoId, C::PresetBrowser, box(820, 440, 22, 20), W::DropdownButton, {}, L::None, 116),
    control(Id::MatrixRows, C::MatrixPopup, {38, 43, 456, 163}, W::MatrixRows),
    sharing(control(Id::MatrixAdd, C::MatrixPopup, box(38, 43, 100, 22), W::Dropdown), Id::MatrixRows),
};

#undef WAVE_SLOT
#undef OSCILLATOR
#undef EQ_BAND

// Rects are in container coordinates, so plates that line up in the window have different numbers
// here. The filter plate ends at 1040 on a page that starts at 2, which is 1042 in the window, the
// same as the plates placed directly in Root and 4 px inside its 1046. An empty title leaves the
// plate unnamed. The WAVE A and WAVE B plates must stay in step with kSlotX, as the controls on
// them are placed from it.
constexpr std::array kSections{
    // Window: the source and macro area and the four small sections. Every
    // plate's outer edge lines up with the pages' and panels' plates, 4 px
    // inside the window.
    Section{C::Root, {664, 334, 1042, 406}, {}},
    Section{C::Root, {664, 412, 884, 538}, "PITCH"},
    Section{C::Root, {890, 412, 1042, 538}, "VOICE"},
    Section{C::Root, {664, 544, 884, 670}, "UNISON"},
    Section{C::Root, {890, 544, 1042, 670}, "OUTPUT"},
    // Synth page.
    Section{C::SynthPage, {2, 4, 364, 276}, "OSCILLATOR 1"},
    Section{C::SynthPage, {372, 4, 728, 276}, "OSCILLATOR 2"},
    Section{C::SynthPage, {16, 30, 144, 226}, "WAVE A", Plate::Inset},
    Section{C::SynthPage, {228, 30, 356, 226}, "WAVE B", Plate::Inset},
    Section{C::SynthPage, {380, 30, 508, 226}, "WAVE A", Plate::Inset},
    Section{C::SynthPage, {592, 30, 720, 226}, "WAVE B", Plate::Inset},
    Section{C::SynthPage, {736, 4, 1040, 276}, {}},
    // Effects page.
    Section{C::EffectsPage, {2, 4, 110, 276}, "DISTORT"},
    Section{C::EffectsPage, {118, 4, 222, 276}, "PHASER"},
    Section{C::EffectsPage, {230, 4, 374, 276}, "CHORUS"},
    Section{C::EffectsPage, {382, 4, 526, 276}, "REVERB"},
    Section{C::EffectsPage, {534, 4, 678, 276}, "DELAY"},
    Section{C::EffectsPage, {686, 4, 1040, 276}, "EQUALIZER"},
    // Modulator panels and the wave editor fill their whole container.
    Section{C::AdsrPanel, {2, 2, 658, 276}, {}},
    Section{C::MsegPanel, {2, 2, 658, 276}, {}},
    Section{C::LfoPanel, {2, 2, 658, 276}, {}},
    Section{C::XlfoPanel, {2, 2, 658, 276}, {}},
    Section{C::XformPanel, {2, 2, 658, 276}, {}},
    Section{C::WaveEditor, {2, 2, 658, 332}, {}},
};

// Texts that are neither a control's label nor a plate's title. Both filters lie on one untitled
// plate, so their names have to come from here. Positions are written out, not derived, so a
// caption must be moved by hand along with the controls it names.
constexpr std::array kCaptions{
    Caption{C::SynthPage, 748, 11, "FILTER 1"},
    Caption{C::SynthPage, 887, 11, "FILTER 2"},
    Caption{C::WaveEditor, 84, 15, "WAVE EDITOR"},
    Caption{C::AdsrPanel, 428, 212, "CURVES"},  // over the attack and decay/release curve knobs
};

} // namespace

// The four spans view constant arrays that live as long as the program, so callers may keep them,
// and pointers into them, without copying.
std::span<const ContainerPlace> containers() { return kContainers; }
// The only way to reach rows without an id. The rows are the same objects find_control() points
// to, so addresses from the two can be compared.
std::span<const ControlPlace> controls() { return kControls; }
std::span<const Section> sections() { return kSections; }
std::span<const Caption> captions() { return kCaptions; }

// Searches the rows in turn, so the order of kContainers does not matter here. The reference stays
// valid for the whole run.
const ContainerPlace& container_place(Container container) {
    for (const ContainerPlace& place : kContainers)
        if (place.container == container) return place;
    // Reached when a Container value has no row, for instance one newly added to the enum. A
    // reference cannot say "none" as the null from find_control() does, so the failure is thrown.
    throw std::out_of_range("layout: unknown container");
}

namespace {
// Each id's row of kControls; controls without an id are left out.
constexpr auto kControlIndex = [] {
    // The braces set each entry to null, which is what an id without a row keeps.
    std::array<const ControlPlace*, kControlCount> index{};
    // kNoId is tested first, so it is never used as an index. The second test lets the first row
    // of an id win over a later duplicate. As this runs at compile time, an id beyond
    // kControlCount in the table stops the build instead of writing past the array.
    for (const ControlPlace& place : kControls)
        if (place.id != kNoId && !index[number(place.id)]) index[number(place.id)] = &place;
    return index;
}();
} // namespace

// Gives the row of an id in one step, without a search. Null means either that the id is out of
// range or that no row carries it, so callers must test the result.
const ControlPlace* find_control(ControlId id) {
    // The range test has to come before the indexing, since std::array does not check its index.
    return number(id) < kControlCount ? kControlIndex[number(id)] : nullptr;
}

// For callers that count through the controls by number. It hands over to the overload above, so
// the same range test and null result apply.
const ControlPlace* find_control(std::uint32_t id) { return find_control(static_cast<ControlId>(id)); }

// Gives the container to paint on and the offset that turns the given container's coordinates into
// that one's. DrawTools gives WaveEditor with offset 356, 10, so the spin button at 93, 1 in it is
// painted at 449, 11. HeaderStrip gives Root with 2, 338.
PaintTarget paint_target(Container container) {
    switch (container) {
    case C::EqBand1:
    case C::EqBand2:
    case C::DrawTools:
    case C::HarmonicsTools:
    case C::HeaderStrip: {
        const ContainerPlace& place = container_place(container);
        // Asks for the parent's target rather than taking the parent itself, so a listed container
        // inside another listed one would still work. The recursion ends because the parents of
        // the listed cases, EffectsPage, WaveEditor and Root, fall to the default. Root must never
        // join the list: as its own parent it would recurse without end.
        const PaintTarget parent = paint_target(place.parent);
        // Adds this container's corner to the offset found so far. With the present rows the
        // parent's offset is 0, 0, so the result is just the corner, such as 700, 211 for an EQ
        // band.
        return {parent.container, {parent.offset.x + place.rect.left, parent.offset.y + place.rect.top}};
    }
    // The remaining containers are their own target. The offset is zero even for one that does not
    // start at its parent's corner: SynthPage lies at 2, 50 in Root, but its coordinates already
    // count from its own corner.
    default:
        return {container, {0, 0}};
    }
}

} // namespace Morvane::layout
