#include "core/wavetable_handover.h"

namespace Morvane {

bool WavetableHandover::build(int slot, const WaveformSamples& cycle, bool integrate) {
    Slot& s = slots_[slot];
    if (s.built && s.integrated == integrate && s.cycle == cycle) return false;
    // Every row of a table is written by the build.
    if (!s.spare) s.spare = std::make_unique_for_overwrite<Wavetable>();
    build_wavetable(*s.spare, cycle.data(), integrate);
    s.cycle = cycle;
    s.integrated = integrate;
    s.built = true;
    s.waiting = true;
    return true;
}

void WavetableHandover::hand_over(int slot, Synth& synth) {
    Slot& s = slots_[slot];
    if (!s.waiting) return;
    synth.exchange_wavetable(slot, s.spare);
    s.waiting = false;
}

} // namespace Morvane
