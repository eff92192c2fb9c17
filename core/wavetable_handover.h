#pragma once

#include <array>
#include <memory>

#include "engine/oscillators/waveform_render.h"
#include "engine/oscillators/wavetable.h"
#include "engine/synth.h"

namespace Morvane {

// Wavetables on their way from the thread that edits the sound, which builds
// them (or finds them already built), to the audio thread, which only points
// the engine at them.
//
// Per slot it holds the table the engine plays and one more: a table for the
// engine to take, or the one it gave back; a slot being edited also keeps
// spares (prepare). Both sides run under the plug-in's
// command_lock, which orders every build before the hand-over that takes it
// and every hand-over before the next build. A table never changes while the
// engine may read it, so nothing the engine reads is ever written. The audio
// thread only swaps two pointers: it never waits, allocates, copies or frees
// (swapping shared pointers changes no count). A build that needs a new table
// builds it into memory the slot holds and nobody reads when it can: the
// table the engine gave back, or one waiting that it never took, or a spare;
// else it allocates one, and lets go of the table given back.
class WavetableHandover {
public:
    // Editing thread: makes the slot's table for a cycle ready for the
    // engine, unless the slot will play that very table already once every
    // waiting table is taken. True when a new table waits.
    bool build(int slot, const WaveformSamples& cycle, bool integrate);
    // Audio thread: points the engine at the table waiting for the slot, if any.
    void hand_over(int slot, Synth& synth);
    bool waiting(int slot) const { return slots_[slot].fresh; }

    // Editing thread: room for the slot's coming builds, so that none of
    // them allocates while the audio thread takes each in turn: with the
    // tables it holds, the slot has two that nobody else holds, and keeps
    // what its builds replace as spares. release_spares lets go of them.
    void prepare(int slot);
    void release_spares(int slot);

private:
    struct Slot {
        std::shared_ptr<const Wavetable> playing;    // what the engine plays, kept alive here
        std::shared_ptr<const Wavetable> handover;   // for the engine when fresh, else given back
        bool fresh = false;
        // Read by nobody; kept between prepare and release_spares.
        std::array<std::shared_ptr<const Wavetable>, 2> spares;
        bool keeps_spares = false;
        // What the newest of the two was built from, to spare the shared
        // tables' lookup when a load brings the same wave again.
        bool built = false;
        bool integrated = false;
        WaveformSamples cycle{};
    };
    std::array<Slot, kWavetableSlots> slots_;
};

} // namespace Morvane
