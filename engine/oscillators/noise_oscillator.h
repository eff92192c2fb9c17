#pragma once

#include <cstdint>

#include "engine/random.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

// Noise generator settings, one per oscillator (shared by its A and B slots).
struct NoiseSettings {   // one per oscillator
    std::uint8_t brown = 0, highpass = 0, lowpass = 0;
    float color_coefficient = 0.0f;   // x / (1 + x), x = pi * colour frequency / sample rate
    float brown_decay = 0.0f, brown_gain = 0.0f;
    std::uint8_t hold_length = 1;     // samples between fresh values: 2^os
    float hold_step = 1.0f;           // 1 / hold_length
    void set_sample_rate(float rate, std::uint32_t os);   // hold length/step, brown decay/gain
};

// One noise generator, four lanes. A fresh value is drawn every hold_length
// samples and reached by a linear ramp, so oversampling keeps the noise's
// band where it is at the base rate.
struct NoiseState {
    const NoiseSettings* settings = nullptr;
    std::uint8_t hold_counter = 0;
    F4 value, step, highpass, lowpass, brown;
    void reset(RandomStream& random);   // fresh random value, filters cleared
};

void read_noise(NoiseState& s, RandomStream& random, F4 out[kSubBlockFrames]);

} // namespace Morvane
