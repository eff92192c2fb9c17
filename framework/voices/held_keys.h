#pragma once

#include <bit>
#include <cstdint>

namespace qor {

// The set of held MIDI keys (0..127) as a 128-bit map: no allocation, and the
// highest held key is one bit scan away.
class HeldKeys {
public:
    static constexpr int kNone = -1;

    void insert(std::uint8_t key) { word(key) |= bit(key); }
    void erase(std::uint8_t key) { word(key) &= ~bit(key); }
    bool contains(std::uint8_t key) const { return (word(key) & bit(key)) != 0; }
    bool empty() const { return (low_ | high_) == 0; }
    void clear() { low_ = high_ = 0; }

    // The highest held key, or kNone when nothing is held.
    int highest() const {
        if (high_ != 0) return 63 + std::bit_width(high_);
        return std::bit_width(low_) - 1;
    }

private:
    // Keys above 127 wrap into the low word; callers keep keys in range.
    static std::uint64_t bit(std::uint8_t key) { return std::uint64_t{1} << (key & 63); }
    std::uint64_t& word(std::uint8_t key) { return (key & 64) ? high_ : low_; }
    std::uint64_t word(std::uint8_t key) const { return (key & 64) ? high_ : low_; }

    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

} // namespace qor
