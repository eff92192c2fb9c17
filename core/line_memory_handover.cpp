/*
 * Moves line memory through two places per kind, with the fresh flag deciding what the second one
 * holds: prepare fills it and sets the flag, hand_over swaps it in and clears the flag, and
 * release_given_back frees only what is unflagged.
 */
#include "core/line_memory_handover.h"

#include <utility>

namespace Morvane {

void LineMemoryHandover::prepare(Kinds kinds, std::int64_t rate) {
    release_given_back();
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (!kinds[k]) continue;
        Slot& s = slots_[k];
        if (s.fresh && s.handover.rate == rate) continue;
        // With lines for 48000 playing and lines for 96000 waiting, a request for 48000 drops the
        // waiting ones and builds nothing.
        if (s.playing.floats && s.playing.rate == rate) {
            // Back to what the engine runs on: what waits is never taken.
            s.handover = {};
            s.fresh = false;
            continue;
        }
        const std::size_t size = Synth::line_floats(static_cast<Synth::Lines>(k), rate);
        // Cleared here, so that its pages are in memory before the audio thread writes them.
        s.handover = {std::unique_ptr<float[]>(new float[size]()), size, rate};
        s.fresh = true;
    }
}

LineMemoryHandover::Kinds LineMemoryHandover::held() const {
    Kinds kinds;
    for (std::size_t k = 0; k < slots_.size(); ++k) kinds[k] = slots_[k].playing.floats || slots_[k].fresh;
    return kinds;
}

void LineMemoryHandover::hand_over(Synth& synth) {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        Slot& s = slots_[k];
        if (!s.fresh) continue;
        std::swap(s.playing, s.handover);
        // Marks the old lines, now in handover, as given back; were the flag left set, the next
        // call would swap them in again.
        s.fresh = false;
        synth.lend_lines(static_cast<Synth::Lines>(k), {s.playing.floats.get(), s.playing.size});
    }
}

void LineMemoryHandover::release_given_back() {
    for (Slot& s : slots_)
        if (!s.fresh) s.handover = {};
}

std::size_t LineMemoryHandover::bytes() const {
    std::size_t floats = 0;
    for (const Slot& s : slots_) floats += s.playing.size + s.handover.size;
    return floats * sizeof(float);
}

} // namespace Morvane
