#pragma once

#include <algorithm>

namespace Morvane::gestures {

// A position moved by whole wheel notches, never past either end.
template <class T>
constexpr T wheel_step(T position, int notches, T lowest, T highest) {
    return std::clamp(static_cast<T>(position + notches), lowest, highest);
}

} // namespace Morvane::gestures
