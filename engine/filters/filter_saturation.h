#pragma once

#include "engine/vec4.h"

namespace Morvane {

// Saturating gains for the filters' feedback paths: a * gain(a) is a softly
// clipped a. Both gains sit just below 1 for small a.

// Beyond |a| = 3, where both branches meet, a * gain(a) is held at
// +-0.98921174.
inline F4 saturation_gain(F4 a) {
    const F4 magnitude = abs(a);
    const F4 large = magnitude > F4(3.0f);
    const F4 numerator = select(large, F4(0.98921174f), F4(1.0f));
    const F4 denominator = select(large, magnitude, F4(0.3701171f) * a * a + F4(1.1605589f));
    return numerator / denominator + select(large, F4(0.0f), F4(0.10710007f));
}

// The rational branch of saturation_gain at a / 2.5, 1 / q(a) + offset:
// gentler, and never below the offset, so resonance fades instead of vanishing
// on loud signals. The two-pole filters use q and the offset separately.
inline constexpr float kWideSaturationOffset = 0.10710007f;
inline F4 wide_saturation_denominator(F4 a) { return F4(0.059218735f) * a * a + F4(1.1605589f); }

} // namespace Morvane
