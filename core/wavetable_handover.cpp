#include "core/wavetable_handover.h"

#include <cstring>

namespace Morvane {

const Wavetable& WavetableHandover::newest(int slot, const Synth& synth) const {
    // The engine's tables change only under command_lock, which the caller holds.
    return slots_[slot].waiting ? *slots_[slot].spare : *synth.shared().slots[slot].table;
}

bool WavetableHandover::build(int slot, const WaveformSamples& cycle, bool integrate, const Synth& synth) {
    Slot& s = slots_[slot];
    if (s.built && s.integrated == integrate && s.cycle == cycle) return false;
    // Every row of a table is written by the build or the copy.
    if (!s.spare) s.spare = std::make_unique_for_overwrite<Wavetable>();
    int twin = 0;
    while (twin < kWavetableSlots &&
           !(twin != slot && slots_[twin].built && slots_[twin].integrated == integrate && slots_[twin].cycle == cycle))
        ++twin;
    if (twin < kWavetableSlots)
        std::memcpy(s.spare.get(), &newest(twin, synth), sizeof(Wavetable));
    else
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
