/*
 * Passes built wavetables to the engine: build leaves one waiting in the slot and hand_over swaps
 * it into play.
 */
#include "core/wavetable_handover.h"

#include "core/shared_wavetables.h"

namespace Morvane {

bool WavetableHandover::build(int slot, const WaveformSamples& cycle, bool integrate) {
    Slot& s = slots_[slot];
    // The built flag is needed because a new slot's cycle is all zeros: a silent first cycle could
    // otherwise match it and get no table.
    if (s.built && s.integrated == integrate && s.cycle == cycle) return false;
    std::shared_ptr<const Wavetable> table = shared_wavetable(cycle, integrate);
    s.built = true;
    s.integrated = integrate;
    s.cycle = cycle;
    if (table == (s.fresh ? s.handover : s.playing)) return false;
    s.handover = std::move(table);   // lets go of the table given back, or of one never taken
    s.fresh = true;
    return true;
}

void WavetableHandover::hand_over(int slot, Synth& synth) {
    Slot& s = slots_[slot];
    if (!s.fresh) return;
    s.playing.swap(s.handover);
    s.fresh = false;
    synth.set_wavetable(slot, s.playing.get());
}

} // namespace Morvane
