#pragma once

#include <array>
#include <cstddef>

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

private:
    std::array<Entry, kCapacity> entries_{};
    std::size_t count_ = 0;
};

} // namespace Morvane
