#pragma once

#include <cmath>

#include "engine/vec4.h"

namespace Morvane {

// Feedback states decaying towards silence would pass through the denormal
// range, which is very slow when flush-to-zero is off. Values below this
// (-360 dB) are set to exactly zero; larger ones are left untouched, so the
// guard cannot sustain a tiny limit cycle the way rounding would. Squares of
// what passes stay normal.
inline constexpr float kDenormalThreshold = 1e-18f;

inline F4 flush_denormal(F4 x) { return x & (abs(x) >= F4(kDenormalThreshold)); }
inline float flush_denormal(float x) { return std::fabs(x) >= kDenormalThreshold ? x : 0.0f; }

} // namespace Morvane
