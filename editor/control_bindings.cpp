/*
 * Maps the ids of the editor's controls to the keys of the sound's settings through one constant
 * table, in which a row covers a run of consecutive ids. find picks the row for an id, and key_of
 * adds an offset to the row's key: the control's place in its run, or the selected modulator,
 * Xform or wave slot. The two marks functions decide what an edit counts as. They rely on id
 * ranges written out in the code, so renumbering controls means changing them together with the
 * table.
 */
#include "editor/control_bindings.h"

#include "core/state_keys.h"

namespace Morvane::bindings {

namespace {

using P = Per;
using K = Kind;
namespace k = Morvane::key;

// Rows ascend by first id and do not overlap, so an id belongs to at most one row. Ids 105, 106,
// 109, 110 and 115 to 118 have none. In a Control row of several ids the keys must run on in the
// same order as the controls: ids 87 to 90 reach DelayFactor at 141 up to DelayMix at 144. A key
// may appear in several rows, as LfoRateMode does at 129, 137 and 141.
constexpr Binding kTable[] = {
    {0, 4, kNoKey, P::Control, K::View},   // page switch, browser lists, preset dropdown
    // Wave slots s = 0..3.
    {4, 4, k::WaveWaveform, P::Control, K::Setting},
    {8, 4, kNoKey, P::Control, K::View},   // edit toggles: open the wave editor
    {12, 4, k::WaveRatio, P::Control, K::Setting},
    {16, 4, k::WavePhase, P::Control, K::Setting},
    {20, 4, k::WaveFollowsPhase, P::Control, K::Setting},
    {24, 4, k::WaveFollowsPitch, P::Control, K::Setting},
    // Oscillators o = 0..1.
    {28, 2, k::NoiseColor, P::Control, K::Setting},
    {30, 2, k::NoiseHighpass, P::Control, K::Setting},
    {32, 2, k::NoiseLowpass, P::Control, K::Setting},
    {34, 2, k::OscOn, P::Control, K::Setting},
    {36, 2, k::OscXMod, P::Control, K::Parameter},
    {38, 2, k::OscXModMode, P::Control, K::Setting},
    {40, 2, k::WindowSync, P::Control, K::Setting},
    {42, 2, k::OscAmp, P::Control, K::Parameter},
    {44, 2, k::OscBypassFilters, P::Control, K::Setting},
    {46, 2, k::OscUnison, P::Control, K::Setting},
    // Wave editor.
    {48, 1, k::WaveSource, P::WaveSlot, K::Setting},
    {49, 1, kNoKey, P::WaveSlot, K::Setting},   // harmonics
    {50, 1, k::WaveHarmonics, P::WaveSlot, K::Setting},
    {51, 4, kNoKey, P::Control, K::Preference},   // tools and grid of the point editor
    {55, 1, kNoKey, P::WaveSlot, K::Setting},   // drawn points
    // Filters.
    {56, 1, k::Filter1On, P::Control, K::Setting},
    {57, 1, k::Filter1Type, P::Control, K::Setting},
    {58, 1, k::Filter1Cutoff, P::Control, K::Parameter},
    {59, 1, k::Filter1Q, P::Control, K::Parameter},
    {60, 1, k::Filter2On, P::Control, K::Setting},
    {61, 1, k::Filter2Type, P::Control, K::Setting},
    {62, 1, k::Filter2Cutoff, P::Control, K::Parameter},
    {63, 1, k::Filter2Q, P::Control, K::Parameter},
    {64, 1, k::FilterRouting, P::Control, K::Setting},
    {65, 1, k::FilterLink, P::Control, K::Setting},
    {66, 1, k::FilterOffset, P::Control, K::Parameter},
    {67, 1, k::FilterBalance, P::Control, K::Parameter},
    // Effects.
    {68, 1, k::PhaserOn, P::Control, K::Setting},
    {69, 1, k::PhaserPolarity, P::Control, K::Setting},
    {70, 1, k::PhaserFreq, P::Control, K::Parameter},
    {71, 1, k::PhaserFeedback, P::Control, K::Parameter},
    {72, 1, k::ChorusOn, P::Control, K::Setting},
    {73, 1, k::ChorusShape, P::Control, K::Setting},
    {74, 1, k::ChorusTwoVoices, P::Control, K::Setting},
    {75, 1, k::ChorusRate, P::Control, K::Parameter},
    {76, 1, k::ChorusDepth, P::Control, K::Parameter},
    {77, 1, k::ChorusMix, P::Control, K::Parameter},
    {78, 1, k::ReverbOn, P::Control, K::Setting},
    {79, 1, k::ReverbDiffusion, P::Control, K::Setting},
    {80, 1, k::ReverbSize, P::Control, K::Parameter},
    {81, 1, k::ReverbColor, P::Control, K::Parameter},
    {82, 1, k::ReverbTime, P::Control, K::Parameter},
    {83, 1, k::ReverbMix, P::Control, K::Parameter},
    {84, 1, k::DelayOn, P::Control, K::Setting},
    {85, 1, k::DelayMode, P::Control, K::Setting},
    {86, 1, k::DelayTimeBase, P::Control, K::Setting},
    {87, 4, k::DelayFactor, P::Control, K::Parameter},   // factor, color, feedback, mix
    {91, 1, k::DistortOn, P::Control, K::Setting},
    {92, 1, k::DistortType, P::Control, K::Setting},
    {93, 2, k::DistortDrive, P::Control, K::Parameter},   // drive, output
    {95, 1, k::EqOn, P::Control, K::Setting},
    {96, 1, kNoKey, P::Control, K::View},   // which band's knobs are shown
    {97, 1, k::Eq1Shape, P::Control, K::Setting},
    {98, 1, k::Eq2Shape, P::Control, K::Setting},
    {99, 1, k::EqFreq1, P::Control, K::Parameter},
    {100, 1, k::EqFreq2, P::Control, K::Parameter},
    {101, 1, k::EqQ1, P::Control, K::Parameter},
    {102, 1, k::EqQ2, P::Control, K::Parameter},
    {103, 1, k::EqGain1, P::Control, K::Parameter},
    {104, 1, k::EqGain2, P::Control, K::Parameter},
    {107, 2, k::MacroX, P::Control, K::Parameter},
    // Modulators: the headers, then the panel of the selected one.
    {111, 4, k::ModType, P::Control, K::Setting},
    {119, 1, k::ModAmp, P::Modulator, K::Parameter},
    {120, 1, k::ModRate, P::Modulator, K::Parameter},
    {121, 1, k::ModUnipolar, P::Modulator, K::Setting},
    {122, 1, k::ModAttack, P::Modulator, K::Setting},
    {123, 1, k::ModDecay, P::Modulator, K::Setting},
    {124, 1, k::ModSustain, P::Modulator, K::Setting},
    {125, 1, k::ModRelease, P::Modulator, K::Setting},
    {126, 1, k::ModAttackCurve, P::Modulator, K::Setting},
    {127, 1, k::ModDecayCurve, P::Modulator, K::Setting},
    {128, 1, kNoKey, P::Modulator, K::Setting},   // MSEG points
    {129, 1, k::LfoRateMode, P::Modulator, K::Setting},
    {130, 1, kNoKey, P::Control, K::View},        // follow toggle of the shape editors
    {131, 1, kNoKey, P::Control, K::View},        // drawing shape of the shape editors
    {132, 4, kNoKey, P::Control, K::Preference},  // snap and draw toggles, grid divisions
    {136, 1, k::LfoShape, P::Modulator, K::Setting},
    {137, 1, k::LfoRateMode, P::Modulator, K::Setting},
    {138, 1, k::LfoGlobal, P::Modulator, K::Setting},
    {139, 1, k::LfoStartPhase, P::Modulator, K::Setting},
    {140, 1, kNoKey, P::Modulator, K::Setting},   // XLFO points
    {141, 1, k::LfoRateMode, P::Modulator, K::Setting},
    {142, 1, k::LfoGlobal, P::Modulator, K::Setting},
    {143, 1, k::LfoStartPhase, P::Modulator, K::Setting},
    {144, 1, kNoKey, P::Xform, K::Setting},       // Xform curve
    {145, 1, k::XformAmplitude, P::Xform, K::Setting},
    {146, 1, k::XformSource, P::Xform, K::Setting},
    {147, 1, k::XformSmoothing, P::Xform, K::Setting},
    {148, 1, k::XformSource, P::Xform, K::Setting},
    // Pitch, voice, unison and output.
    {149, 1, k::Glide, P::Control, K::Parameter},
    {150, 1, k::Tune, P::Control, K::Parameter},
    {151, 1, k::FixedPitchOn, P::Control, K::Setting},
    {152, 1, k::FixedNote, P::Control, K::Setting},
    {153, 1, k::BendRange, P::Control, K::Setting},
    {154, 1, k::UnisonDetune, P::Control, K::Parameter},
    {155, 1, k::UnisonStereo, P::Control, K::Parameter},
    {156, 1, k::UnisonVoices, P::Control, K::Setting},
    {157, 1, k::VoiceMode, P::Control, K::Setting},
    {158, 1, k::VoicePan, P::Control, K::Parameter},
    {159, 1, k::Oversampling, P::Control, K::Setting},
    {160, 1, k::EffectsOn, P::Control, K::Setting},
    {161, 1, k::MasterVolume, P::Control, K::Parameter},
};

} // namespace

// Views static storage, so the span and the row pointers from find stay valid while the program
// runs.
std::span<const Binding> table() { return kTable; }

const Binding* find(std::uint32_t id) {
    // A row covers first_id up to but not including first_id + count: id 90 falls in the row that
    // starts at 87 with count 4, while 91 starts the next. Id 105 matches nothing and gives null.
    for (const Binding& b : kTable)
        if (id >= b.first_id && id < b.first_id + b.count) return &b;
    return nullptr;
}

// Id 89 gives 141 + 2 = 143, DelayFeedback; id 120 with k = 2 gives 88 + 2 = 90; id 48 with s = 3
// gives 6 + 3 = 9. The caller must keep k, j and s within 0..3: k = 4 with id 120 would give 92,
// which is LfoRateMode of modulator 0.
std::uint32_t key_of(std::uint32_t id, int k, int j, int s) {
    const Binding* b = find(id);
    // Both cases return the same value, so a caller that must tell a keyless control, such as the
    // drawn points at 55, from an unbound id has to use find.
    if (!b || b->key == kNoKey) return kNoKey;
    switch (b->per) {
    case Per::Control: return b->key + (id - b->first_id);
    case Per::Modulator: return b->key + static_cast<std::uint32_t>(k);
    case Per::Xform: return b->key + static_cast<std::uint32_t>(j);
    case Per::WaveSlot: return b->key + static_cast<std::uint32_t>(s);
    }
    // Reached only if per holds none of the four enumerators.
    return kNoKey;
}

bool marks_preset_modified(std::uint32_t id) {
    // Ids outside the listed ranges count as an edit, bound or not. 159, the oversampling, leaves
    // the preset unmarked although its row is a Setting.
    return !((id >= 8 && id <= 11) || (id >= 51 && id <= 54) || (id >= 130 && id <= 135) || id == 159);
}

bool marks_project_dirty(std::uint32_t id) {
    const Binding* b = find(id);
    // The host hears of parameter edits as such, so they are not reported a second time here.
    if (!b || b->kind == Kind::Parameter) return false;
    // This list differs from the one above: 96 appears here alone, and 134, 135 and 159 there
    // alone. A new view or preference control has to be weighed for both.
    return !((id >= 8 && id <= 11) || (id >= 51 && id <= 54) || id == 96 || (id >= 130 && id <= 133));
}

} // namespace Morvane::bindings
