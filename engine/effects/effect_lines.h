#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Morvane {

// Who gives an effect whose lines hold seconds of audio its memory, and when.
enum class LineAllocation {
    // The effect itself, with the object and at every rate change: for
    // callers without a real-time thread.
    WithObject,
    // The effect itself, from its prepare_lines() on, which an engine that
    // allocates for itself calls before the effect first runs. An effect that
    // is never switched on then costs no memory.
    OnDemand,
    // Nobody inside the engine: the effect runs on memory lent to it,
    // prepared where allocating is allowed and handed over complete. It
    // never allocates, resizes or frees.
    Lent,
};

// The memory of one effect's lines: owned and sized with every rate, or lent
// and only ever checked.
class EffectLines {
public:
    explicit EffectLines(LineAllocation how) : how_(how), wanted_(how == LineAllocation::WithObject) {}

    // Owned lines are made from now on; false when nothing changes (they
    // were already, or the memory is lent).
    bool want() {
        if (how_ == LineAllocation::Lent || wanted_) return false;
        return wanted_ = true;
    }
    // Runs on `memory` from now on (empty: none yet), which must be silent.
    // Only stores: lines of its own, if any, stay with the object.
    void lend(std::span<float> memory) {
        how_ = LineAllocation::Lent;
        lent_ = memory;
    }
    // `floats` silent floats for a new rate: owned ones are allocated (when
    // they grow) and cleared; lent memory is only measured. Null when there
    // are none that hold so many: lent memory for another rate, between its
    // hand-over and the rate change that follows it.
    float* fit(std::size_t floats) {
        if (how_ == LineAllocation::Lent) return floats <= lent_.size() ? lent_.data() : nullptr;
        if (!wanted_) return nullptr;
        own_.assign(floats, 0.0f);
        return own_.data();
    }

private:
    LineAllocation how_;
    bool wanted_;
    std::vector<float> own_;
    std::span<float> lent_;
};

} // namespace Morvane
