#pragma once

#include <array>
#include <memory>

#include "engine/oscillators/waveform_render.h"
#include "engine/oscillators/wavetable.h"
#include "engine/synth.h"

namespace Morvane {

// Wavetables on their way from the thread that edits the sound, which builds
// them, to the audio thread, which only swaps them into the engine.
//
// Each slot has one spare table beside the one the engine plays. A build
// writes the spare; applying the slot's key, the audio thread swaps the spare
// with the engine's table, and the table it gives back is the next spare.
// Both sides run under the plug-in's command_lock, which orders every build
// before the swap that takes it and every swap before the next build. Only
// the audio thread reads the engine's tables, and it stops reading a table
// the moment it gives it back, so a build never writes a table that is being
// played, and a second build before the audio thread took the first simply
// overwrites the waiting spare, which nobody has read. The audio thread never
// waits, allocates, frees or copies a table; memory stays at two tables per
// slot, the spares allocated by the editing thread on first use.
class WavetableHandover {
public:
    // Editing thread: builds the slot's table from a cycle, unless the table
    // the slot will play once every waiting table is handed over was built
    // from the same cycle the same way. True when it made one. A table
    // another slot plays or waits for, built the same way, is copied rather
    // than built again (every slot starts with the same wave).
    bool build(int slot, const WaveformSamples& cycle, bool integrate, const Synth& synth);
    // Audio thread: gives the engine the table waiting for the slot, if any.
    void hand_over(int slot, Synth& synth);
    bool waiting(int slot) const { return slots_[slot].waiting; }

private:
    // The table the slot will play once every waiting table is handed over.
    const Wavetable& newest(int slot, const Synth& synth) const;

    struct Slot {
        std::unique_ptr<Wavetable> spare;
        bool waiting = false;   // the spare holds a table the engine has not taken yet
        bool built = false;     // cycle and integrated describe the newest table
        bool integrated = false;
        WaveformSamples cycle{};
    };
    std::array<Slot, kWavetableSlots> slots_;
};

} // namespace Morvane
