#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "engine/modulators/mod_matrix.h"
#include "engine/modulators/mod_value.h"
#include "engine/voices/voice_shared.h"

namespace Morvane::test {

inline constexpr int kFrames = 16;   // one engine sub-block

// What an effect reads from the engine: the 41 destination values (bases set
// by the tests) and the global source array.
struct EffectInputs {
    std::array<ModValue, kModDestinationCount> values{};
    std::array<float, kSourceArraySize> sources{};

    ModValue& value(ModDestination d) { return values[static_cast<int>(d)]; }
    const ModValue& value(ModDestination d) const { return values[static_cast<int>(d)]; }
    // Routes a source into a destination with an amount in engine units.
    void route(ModDestination d, ModSlot source, float amount) {
        ModValue& v = value(d);
        v.entries[v.count++] = {static_cast<std::uint8_t>(source), amount};
    }
};

// Interleaved stereo signals, a whole number of sub-blocks long.
using Stereo = std::vector<float>;

inline std::size_t frames_of(const Stereo& s) { return s.size() / 2; }
inline Stereo silence(std::size_t frames) { return Stereo(frames * 2, 0.0f); }
inline Stereo impulse(std::size_t frames, float left = 1.0f, float right = 1.0f) {
    Stereo s = silence(frames);
    s[0] = left;
    s[1] = right;
    return s;
}
inline Stereo sine(std::size_t frames, double hz, double sample_rate, float amplitude = 0.5f) {
    Stereo s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sample_rate));
        s[2 * i] = x;
        s[2 * i + 1] = x;
    }
    return s;
}
// Deterministic noise in −amplitude..amplitude, different on each channel.
inline Stereo noise(std::size_t frames, float amplitude = 0.5f, unsigned seed = 12345u) {
    Stereo s(frames * 2);
    for (float& x : s) {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * (static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return s;
}

// Runs a signal through an effect sub-block by sub-block.
template <class Effect> Stereo run(Effect& effect, const EffectInputs& in, Stereo signal) {
    for (std::size_t f = 0; f + kFrames <= frames_of(signal); f += kFrames) {
        float* block = signal.data() + 2 * f;
        const float* out = effect.process(in.sources.data(), block);
        if (out != block) std::copy(out, out + 2 * kFrames, block);
    }
    return signal;
}

inline float peak(const Stereo& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}
inline bool all_finite(const Stereo& s) {
    for (float x : s)
        if (!std::isfinite(x)) return false;
    return true;
}
// RMS of one channel (0 left, 1 right) over a frame range.
inline double channel_rms(const Stereo& s, int channel, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return std::sqrt(sum / double(to - from));
}
// The frame of a channel's largest magnitude within a range.
inline std::size_t loudest_frame(const Stereo& s, int channel, std::size_t from, std::size_t to) {
    std::size_t best = from;
    for (std::size_t i = from; i < to; ++i)
        if (std::abs(s[2 * i + channel]) > std::abs(s[2 * best + channel])) best = i;
    return best;
}

} // namespace Morvane::test
