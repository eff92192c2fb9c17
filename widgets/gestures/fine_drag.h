#pragma once

#include <cstdint>

namespace Morvane::gestures {

// Shift held during a drag moves the value this many times more slowly.
inline constexpr std::int32_t kFineDivisor = 4;

// The factor a pixel of movement is worth.
constexpr double drag_scale(bool fine) { return fine ? 1.0 / kFineDivisor : 1.0; }

// Whole pixels of movement to whole units, truncating toward zero.
constexpr std::int32_t drag_units(std::int32_t pixels, bool fine) { return fine ? pixels / kFineDivisor : pixels; }

} // namespace Morvane::gestures
