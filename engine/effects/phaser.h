#pragma once

#include "engine/effects/effect_chain.h"
#include "engine/modulators/mod_value.h"
#include "engine/vec4.h"

namespace Morvane {

// Four first-order all-pass stages with feedback around them, the loop solved
// exactly per sample. Both channels run together in the lanes of one vector.
class Phaser : public ChainMember {
public:
    explicit Phaser(const ModValue* values);

    void set_sample_rate(float rate);
    void reset();
    // d feeds the last stage back into the first, e mixes it to the input:
    // (b, 1 + b) or (−b, −1 − b) for the two polarities.
    void set_feedback_pair(double d, double e);
    float* process(const float* sources, float* block);

private:
    const ModValue& frequency_;   // exponent: g = 2^(value + pitch_base) = π f / rate
    float pitch_base_ = 0.0f;
    double feedback_ = 0.0, mix_ = 1.0;
    F4 states_[4];   // per stage; lanes: left, right
};

} // namespace Morvane
