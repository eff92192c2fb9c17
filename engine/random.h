#pragma once

#include "engine/vec4.h"

namespace Morvane {

// The engine's process-wide random stream: four independent 64-bit linear
// congruential lanes shared by every engine instance of the process (note
// detune, the "Random" source and noise all draw from it). Lock-free; two
// threads drawing at once may occasionally repeat a value, which is harmless.

// Four uniform floats in [2, 4): 23 random mantissa bits with exponent 1.
// Subtract 3 for a bipolar value in [-1, 1).
F4 random_2_4();
// One uniform float in [2, 4).
float random_scalar_2_4();

} // namespace Morvane
