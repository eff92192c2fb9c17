/*
 * Answers by table lookup which matrix destination a control stands for and which source a dragged
 * control carries. destination_of gets its row from find_target, then shifts the row's destination
 * by the id or by the selected modulator or Xform, so one control can give different answers as
 * the selection changes. The payload table is read in both directions, and feeds_xform builds on
 * the forward lookup.
 */
#include "editor/modulation_targets.h"

#include <algorithm>
#include <array>

namespace Morvane::modulation {

namespace {

using D = ModDestination;
using T = Target;

// Id ranges must not overlap, because find_target returns the first row that holds the id. {12, 4}
// covers 12 to 15, and 16 starts the next row.
constexpr TargetRow kTargets[] = {
    {12, 4, D::OscPitch, T::WaveRatio},
    {16, 4, D::OscPhase, T::WavePhase},
    {36, 2, D::Osc1XMod, T::Fixed},
    {42, 2, D::Osc1Amp, T::Fixed},
    {58, 1, D::Filter1Cutoff, T::Fixed},
    {59, 1, D::Filter1Reso, T::Fixed},
    {62, 1, D::Filter2Cutoff, T::Fixed},
    {63, 1, D::Filter2Reso, T::Fixed},
    {66, 1, D::FilterOffset, T::Fixed},
    {67, 1, D::FilterBalance, T::Fixed},
    {70, 1, D::PhaserFreq, T::Fixed},
    {75, 1, D::ChorusRate, T::Fixed},
    {76, 1, D::ChorusDepth, T::Fixed},
    {77, 1, D::ChorusMix, T::Fixed},
    {82, 1, D::ReverbTime, T::Fixed},
    {83, 1, D::ReverbMix, T::Fixed},
    {87, 1, D::DelayFactor, T::Fixed},
    {89, 1, D::DelayFeedback, T::Fixed},
    {90, 1, D::DelayMix, T::Fixed},
    {93, 1, D::DistortGain, T::Fixed},
    {94, 1, D::DistortOutput, T::Fixed},
    {99, 1, D::EqFreq1, T::Fixed},
    {100, 1, D::EqFreq2, T::Fixed},
    {103, 1, D::EqGain1, T::Fixed},
    {104, 1, D::EqGain2, T::Fixed},
    {119, 1, D::Mod1Amp, T::SelectedModulator},
    {120, 1, D::Mod1Rate, T::SelectedModulator},
    {145, 1, D::ModXform1Amp, T::SelectedXform},
    {150, 1, D::Tune, T::TuneSpin},
    {152, 1, D::Tune, T::TuneSpin},
    {158, 1, D::VoicePan, T::Fixed},
};

// Drag payloads (control ids) and the sources they carry.
struct PayloadSource {
    std::uint32_t payload;
    ModSlot source;
};
constexpr PayloadSource kPayloads[] = {
    {105, ModSlot::Note},  {106, ModSlot::Velocity}, {109, ModSlot::MacroX}, {110, ModSlot::MacroY},
    {111, ModSlot::Mod1},  {112, ModSlot::Mod2},     {113, ModSlot::Mod3},   {114, ModSlot::Mod4},
    {115, ModSlot::Xform1}, {116, ModSlot::Xform2},  {117, ModSlot::Xform3}, {118, ModSlot::Xform4},
};

} // namespace

std::span<const TargetRow> targets() { return kTargets; }

const TargetRow* find_target(std::uint32_t id) {
    for (const TargetRow& row : kTargets)
        if (id >= row.first_id && id < row.first_id + row.count) return &row;
    return nullptr;
}

int destination_of(std::uint32_t id, int modulator, int xform) {
    const TargetRow* row = find_target(id);
    if (!row) return -1;
    const int d = static_cast<int>(row->destination);
    switch (row->target) {
    // The subtraction cannot wrap, since find_target only returns a row whose first_id is at most
    // id. Id 37 gives Osc1XMod + 1.
    case T::Fixed: return d + static_cast<int>(id - row->first_id);
    // Steps by two per modulator: id 120 with modulator 2 gives Mod1Rate + 4. An index outside
    // 0..3 is clamped to the nearest modulator.
    case T::SelectedModulator: return d + 2 * std::clamp(modulator, 0, 3);
    case T::SelectedXform: return d + std::clamp(xform, 0, 3);
    // The wave and tune rows yield their base destination for every id they cover, so 14 gives
    // OscPitch just as 12 does.
    default: return d;
    }
}

int source_of_payload(std::uint32_t payload) {
    for (const PayloadSource& p : kPayloads)
        if (p.payload == payload) return static_cast<int>(p.source);
    return -1;
}

std::uint32_t payload_of_source(int source) {
    for (const PayloadSource& p : kPayloads)
        if (static_cast<int>(p.source) == source) return p.payload;
    return 0;
}

bool feeds_xform(std::uint32_t payload) {
    const int source = source_of_payload(payload);
    // Needs the four Xform slots to be consecutive in ModSlot. The test for -1 keeps unknown
    // payloads from passing as a source below Xform1.
    return source >= 0 && (source < static_cast<int>(ModSlot::Xform1) || source > static_cast<int>(ModSlot::Xform4));
}

} // namespace Morvane::modulation
