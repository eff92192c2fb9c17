#pragma once

#include "engine/vec4.h"

namespace Morvane {

// The engine's process-wide random stream: four independent 64-bit linear
// congruential lanes shared by every engine instance of the process (note
// detune, the "Random" source and noise all draw from it). Lock-free; two
// threads drawing at once may occasionally repeat a value, which is harmless.

// Puts every lane back at its start seed, so that a render can be repeated
// sample for sample. Call it only while no engine draws.
void restart_random_stream();

// Four uniform floats in [2, 4): 23 random mantissa bits with exponent 1.
// Subtract 3 for a bipolar value in [-1, 1).
F4 random_2_4();
// One uniform float in [2, 4).
float random_scalar_2_4();

// A note's pitch detune: uniform within +-0.002 octave (+-2.4 cents).
inline float random_note_detune() { return (random_scalar_2_4() - 3.0f) * 0.002f; }
// The "Random" source drawn at a voice start: uniform in -0.5..0.5.
inline float random_voice_value() { return (random_scalar_2_4() - 3.0f) * 0.5f; }

} // namespace Morvane
