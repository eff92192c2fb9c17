#pragma once

#include "engine/vec4.h"

namespace Morvane {

// The loudest sample the host output may carry: +24 dBFS. Legal settings can
// multiply a signal far beyond it: eight voices in unison with their levels
// modulated up, an EQ band or the distortion's output at +48 dB with
// modulation, the phaser's resonance at full feedback, the dry and wet sums
// of the chorus, reverb and delay on a loud signal. So each stage where such
// a product arises holds its result to the engine's signal bound, the level
// that the master gain after the engine takes to +24 dBFS: the voices' sum,
// every effect's output and the oversampling decimator's output. Up to it
// the bound is the identity, so a sound that stays within it keeps every
// sample; beyond it the signal is clipped. Not-a-number becomes silence.
inline constexpr float kOutputBound = 16.0f;

inline F4 bound_signal(F4 x, F4 limit) {
#if MORVANE_VEC4_SSE2
    // The ordered mask is false only for not-a-number.
    return F4(_mm_and_ps(_mm_min_ps(_mm_max_ps(x.v, (-limit).v), limit.v), _mm_cmpord_ps(x.v, x.v)));
#else
    return clamp(x, -limit, limit) & (abs(x) >= F4(0.0f));
#endif
}

inline float bound_signal(float x, float limit) {
    if (x >= -limit) return x <= limit ? x : limit;
    return x < -limit ? -limit : 0.0f;
}

// A block of interleaved stereo frames, four samples at a time.
inline void bound_signal(float* samples, int count, float limit) {
    const F4 l(limit);
    for (int i = 0; i < count; i += 4) bound_signal(F4::load(samples + i), l).store(samples + i);
}

} // namespace Morvane
