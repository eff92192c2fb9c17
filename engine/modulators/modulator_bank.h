#pragma once

#include <array>
#include <cstdint>

#include "engine/modulators/envelope.h"
#include "engine/modulators/lfo.h"
#include "engine/modulators/mseg.h"
#include "engine/voices/voice_shared.h"

namespace Morvane {

// The engine-wide modulator instances: the LFO and XLFO of every slot as the
// mono voice runs them and as voices set to follow them read them.
struct GlobalModulators {
    std::array<Lfo4, 4> lfos;   // lane 0
    std::array<Xlfo, 4> xlfos;

    // Sets slot's phase and re-derives its shape state.
    void place(const VoiceShared& shared, int slot, float phase);
};

// How one modulation unit is computed in a voice.
enum class ModEvaluator : std::uint8_t {
    Adsr,
    Mseg,
    VoiceLfo,     // the voice's own LFO phase
    GlobalLfo,    // runs the engine-wide LFO (mono voice)
    GlobalXlfo,   // runs the engine-wide XLFO (mono voice)
    ReadGlobal,   // takes the engine-wide LFO or XLFO output (voice groups)
    Xform,
};

struct ModEvaluationItem {
    std::uint8_t unit = 0;
    ModEvaluator evaluator = ModEvaluator::Adsr;
};

// A voice's modulators for four lanes (the mono voice uses lane 0): envelope,
// MSEG and LFO states for every slot, the Xforms' smoothed outputs, and the
// list of units to evaluate each sub-block, in dependency order.
class ModulatorBank {
public:
    static constexpr int kMaxItems = kModUnits;

    // Rebuilds the evaluation list from the running units in order.
    void set_order(const VoiceShared& shared, const std::uint8_t* order, int count, bool mono);
    // Evaluates the list: each unit stores output × clamp(amplitude, -1, 1) at
    // its source index, and a modulator its raw output at kRawModOutput + unit.
    // global runs the engine-wide LFOs (mono voice only); global_sources is
    // where voice groups read them.
    void evaluate(const VoiceShared& shared, F4* sources, GlobalModulators* global, const float* global_sources);

    // Starts the lane's envelopes and MSEGs as a voice start does: modulator 1
    // always, the others when they run (or all of them); per-voice LFOs
    // restart when set to.
    void start_lane(const VoiceShared& shared, int lane, bool every_modulator);
    void release_lane(int lane);
    // Whether the lane's amplitude modulator (modulator 1) has finished.
    bool lane_silent(const VoiceShared& shared, int lane) const;
    // Whether any lane still has a running envelope that keeps the voice alive.
    bool any_active(const VoiceShared& shared) const;
    void reset(const VoiceShared& shared);

    const ModEvaluationItem* items() const { return items_.data(); }
    int item_count() const { return count_; }

    std::array<Envelope4, 4> envelopes;
    std::array<Mseg4, 4> msegs;
    std::array<Lfo4, 4> lfos;
    std::array<F4, 4> xform_outputs{};

private:
    F4 xform(const VoiceShared& shared, int x, const F4* sources);

    std::array<ModEvaluationItem, kMaxItems> items_{};
    int count_ = 0;
};

} // namespace Morvane
