#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/synth.h"

namespace Morvane {

// The delay lines of the effects and the comb filters on their way from the
// thread that edits the sound, which allocates and clears them for the rate
// the engine will run at, to the audio thread, which only lends them to the
// engine.
//
// Per kind of lines it holds the memory the engine runs on and one more:
// memory for the engine to take, or the memory it gave back. Both sides run
// under the plug-in's command_lock, which orders every build before the
// hand-over that takes it. The audio thread swaps two pointers and lends
// one: it never waits, allocates or frees. Memory it gives back is freed by
// the editing thread the next time it prepares lines or loads a state, or
// when the host sets the rate. Memory is never shared by two kinds, nor
// lent again once given back, so whatever the engine is lent is silent.
class LineMemoryHandover {
public:
    using Kinds = std::bitset<Synth::kLineKinds>;
    static Kinds kind(Synth::Lines lines) { return Kinds().set(static_cast<std::size_t>(lines)); }

    // Editing thread: lines of every kind in `kinds` for the engine at
    // `rate`, built unless the engine runs on such lines already or they
    // wait already once what waits is taken. Frees what the engine gave back.
    void prepare(Kinds kinds, std::int64_t rate);
    // The kinds the engine runs on or will once what waits is taken.
    Kinds held() const;
    // Audio thread: lends the engine what waits.
    void hand_over(Synth& synth);
    // Editing thread: frees what the engine gave back.
    void release_given_back();
    // Everything held: what the engine runs on, what waits, what it gave back.
    std::size_t bytes() const;

private:
    struct Memory {
        std::unique_ptr<float[]> floats;
        std::size_t size = 0;
        std::int64_t rate = 0;
    };
    struct Slot {
        Memory playing;    // lent to the engine
        Memory handover;   // for the engine when fresh, else given back
        bool fresh = false;
    };
    std::array<Slot, Synth::kLineKinds> slots_;
};

} // namespace Morvane
