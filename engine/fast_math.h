#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/vec4.h"

namespace Morvane {

// 2^x as the engine computes every pitch, rate and envelope exponent:
// 2^floor(x) times the quadratic (0.339 f + 0.661) f + 1 of the fraction f.
// Valid for -126 < x < 128.
inline F4 fast_exp2(F4 x) {
    const F4 whole = floor_small(x);
    const F4 f = x - whole;
    return exp2_int(whole) * ((F4(0.339f) * f + F4(0.661f)) * f + F4(1.0f));
}

// 2^x to within one part per million (a small fraction of a cent), for
// oscillator frequencies: the quadratic above is off by up to five cents,
// which would put notes audibly out of tune with each other.
inline F4 exp2_accurate(F4 x) {
    const F4 whole = floor_small(x);
    const F4 f = x - whole;
    F4 p(1.5252734e-5f);
    p = p * f + F4(1.540353e-4f);
    p = p * f + F4(1.3333558e-3f);
    p = p * f + F4(9.6181291e-3f);
    p = p * f + F4(5.5504109e-2f);
    p = p * f + F4(0.24022651f);
    p = p * f + F4(0.69314718f);
    p = p * f + F4(1.0f);
    return exp2_int(whole) * p;
}

inline float fast_exp2(float x) {
    const float whole = static_cast<float>(static_cast<std::int32_t>(x + 256.0f) - 256);
    const float f = x - whole;
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, 4);
    return scale * ((0.339f * f + 0.661f) * f + 1.0f);
}

// One-pole coefficient for a smoothing time of t seconds, applied once per
// 16-frame block: y += (target - y) * coefficient.
inline float control_coefficient(float sample_rate, float seconds) {
    return std::min(1.0f, 1.0f / (sample_rate * seconds * 0.0625f + 0.52f));
}

} // namespace Morvane
