#pragma once

#include <array>
#include <cstddef>
#include <limits>

namespace Morvane {

// The fixed chain of effects run on each sub-block: at most six entries, each
// a type-erased processor that takes a 16-frame stereo block and returns the
// block the next entry receives.
class EffectChain {
public:
    static constexpr std::size_t kCapacity = 6;
    static constexpr int kSourceCount = 17;

    struct Entry {
        void* processor = nullptr;
        const float* sources = nullptr;   // the global source array
        int source_count = kSourceCount;
        float* (*process)(void* processor, const float* sources, float* block) = nullptr;
        void (*release)(void* processor) = nullptr;
    };

    EffectChain() = default;
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;
    ~EffectChain() { clear(); }

    // False when the chain is full.
    bool append(const Entry& e) {
        if (count_ == kCapacity) return false;
        entries_[count_++] = e;
        return true;
    }
    void clear() {
        for (std::size_t i = 0; i < count_; ++i)
            if (entries_[i].release) entries_[i].release(entries_[i].processor);
        count_ = 0;
    }
    float* process(float* block) const {
        for (std::size_t i = 0; i < count_; ++i)
            block = entries_[i].process(entries_[i].processor, entries_[i].sources, block);
        return block;
    }
    std::size_t size() const { return count_; }
    const Entry& entry(std::size_t i) const { return entries_[i]; }

private:
    std::array<Entry, kCapacity> entries_{};
    std::size_t count_ = 0;
};

// Effect lines hold seconds of audio, so their size follows the sample rate.
// They are sized for at most this rate (768 kHz oversampled); above it the
// longest times shrink instead of the memory growing without bound with
// whatever rate a host reports.
inline constexpr float kLongestLineRate = 1536000.0f;

// Effects that run in the chain carry this flag; releasing an entry clears
// it, so the engine can tell an effect that stays in the chain (and keeps its
// tail) from one that comes back and must start from silence.
struct ChainMember {
    bool in_chain = false;
    // What the effect's output is held to: the engine's signal bound
    // (engine/signal_bound.h). Its gain, its mix of dry and wet and its
    // resonances may legally reach far beyond it. An effect on its own runs
    // without one.
    float signal_bound = std::numeric_limits<float>::infinity();
};

// The chain entry of an effect P with `float* process(const float* sources,
// float* block)`, processing in place.
template <class P> EffectChain::Entry chain_entry(P& processor, const float* sources) {
    return {&processor, sources, EffectChain::kSourceCount,
            [](void* self, const float* s, float* block) { return static_cast<P*>(self)->process(s, block); },
            [](void* self) { static_cast<P*>(self)->in_chain = false; }};
}

} // namespace Morvane
