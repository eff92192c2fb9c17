#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/vec4.h"

namespace Morvane {

// A stream of uniform random values: four independent 64-bit linear
// congruential lanes. Every engine owns one, from which its note detune, the
// "Random" source, the random LFOs and noise draw, so engines on different
// threads share no state, and a fresh engine repeats a render sample for
// sample.
class RandomStream {
public:
    RandomStream() { restart(); }

    // Puts every lane back at its start seed.
    void restart() { lanes_ = kSeeds; }

    // Four uniform floats in [2, 4): 23 random mantissa bits with exponent 1.
    // Subtract 3 for a bipolar value in [-1, 1).
    F4 next_2_4() { return F4(step(0), step(1), step(2), step(3)); }
    // One uniform float in [2, 4).
    float next_scalar_2_4() { return step(0); }

    // A note's pitch detune: uniform within +-0.002 octave (+-2.4 cents).
    float note_detune() { return (next_scalar_2_4() - 3.0f) * 0.002f; }
    // The "Random" source drawn at a voice start: uniform in -0.5..0.5.
    float voice_value() { return (next_scalar_2_4() - 3.0f) * 0.5f; }

private:
    // Knuth's MMIX multiplier; a distinct odd increment per lane keeps the
    // lanes apart even if two of them ever met in the same state.
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
    static constexpr std::array<std::uint64_t, 4> kIncrements{1442695040888963407ull, 7046029254386353131ull,
                                                              3037000493ull, 12345678901234567891ull};
    static constexpr std::array<std::uint64_t, 4> kSeeds{0x853c49e6748fea9bull, 0xda3e39cb94b95bdbull,
                                                         0x2545f4914f6cdd1dull, 0x9e3779b97f4a7c15ull};

    float step(int lane) {
        lanes_[lane] = lanes_[lane] * kMultiplier + kIncrements[lane];
        // The top bits of an LCG are the random ones.
        const std::uint32_t bits = 0x40000000u | static_cast<std::uint32_t>(lanes_[lane] >> 41);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    std::array<std::uint64_t, 4> lanes_;
};

} // namespace Morvane
