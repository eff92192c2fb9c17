#pragma once

#include <cstdint>

#include "engine/effects/effect_chain.h"
#include "engine/modulators/mod_value.h"

namespace Morvane {

// Five waveshapers. "Soft", "Hard", "Fold" and "Crush" are anti-aliased by
// first-order antiderivative differencing; "S+H" lowers the sample rate with a
// band-limited step. Both channels of a frame are processed together.
class Distortion : public ChainMember {
public:
    enum Mode : std::int32_t { Soft, Hard, Fold, Crush, SampleAndHold, kModeCount };

    explicit Distortion(const ModValue* values);

    void set_sample_rate(float rate);
    void reset();
    // Out-of-range modes pass the signal through untouched.
    void set_mode(std::int32_t mode);
    float* process(const float* sources, float* block);

private:
    void process_sample_and_hold(float* block, const float* out_gain, float log2_period);

    const ModValue& drive_;         // d, 0..8 from the parameter
    const ModValue& output_gain_;   // log2 of the output gain
    std::int32_t mode_ = Soft;
    float log2_rate_ratio_ = 0.0f;  // log2(rate / 40000)

    // Ramp memories: the input gain (G, or the level count L for "Crush") and
    // the output gain of the last frame of the previous call.
    float input_gain_ = 1.0f;
    float output_gain_memory_ = 1.0f;
    // Set by reset() and mode changes: the next call starts on its targets,
    // so no ramp runs from a gain of another mode or from silence.
    bool snap_gains_ = true;

    // Per channel: the last input (the antiderivative memory is rebuilt from
    // it, so it is always in the current mode's domain) and the "S+H" held value.
    float previous_input_[2] = {0.0f, 0.0f};
    float held_[2] = {0.0f, 0.0f};
    float hold_counter_ = 0.0f;
};

} // namespace Morvane
