#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/effects/effect_chain.h"
#include "engine/effects/effect_lines.h"
#include "engine/effects/first_order_filter.h"
#include "engine/effects/mix_ramp.h"
#include "engine/modulators/mod_value.h"
#include "engine/vec4.h"

namespace Morvane {

// A modulated-delay chorus with one or two voices. Each voice is a pair of
// taps (left, right) whose delays follow a sine or triangle LFO.
class Chorus : public ChainMember {
public:
    static constexpr float kMaxDepthSeconds = 0.008f;

    // WithObject or Lent.
    explicit Chorus(const ModValue* values, LineAllocation line = LineAllocation::WithObject);

    // The floats the line takes at a rate.
    static std::size_t line_floats(float rate);

    void set_sample_rate(float rate);
    // Runs on silent `memory` from now on (Lent), starting from silence;
    // only while it holds line_floats of the rate is the chorus heard, and
    // without a line it passes the signal through.
    void lend_line(std::span<float> memory);
    void reset();
    void set_lfo_mode(std::int32_t mode);   // 0 triangle, 1 sine
    void set_voices(bool two);
    // Once per host block: puts the sine LFOs back on the unit circle.
    void begin_block();
    float* process(const float* sources, float* block);

    // The four tap delays in frames (left 1, right 1, left 2, right 2) reached
    // at the end of the last sub-block.
    F4 tap_delays() const { return delays_; }

private:
    template <bool TwoVoices> void render(float* block, F4 target);
    void advance_lfos(float cycles);

    const ModValue& rate_;    // log2 Hz
    const ModValue& depth_;   // log2 seconds
    const ModValue& mix_;
    float sample_rate_ = 48000.0f;
    bool sine_ = false;
    bool two_voices_ = false;
    // Sine mode: a rotating (cos, sin) pair per LFO. Triangle mode: a phase
    // in −1..3 per LFO.
    float cos_[2] = {1.0f, 0.0f}, sin_[2] = {0.0f, 1.0f};
    float phase_[2] = {-1.0f, -1.0f};
    EffectLines memory_;
    float* line_ = nullptr;   // interleaved stereo, a power of two of frames; null without memory
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;
    F4 delays_;
    FirstOrderCoefficients lowpass_, highpass_;
    F4 lowpass_state_, highpass_state_;   // lanes: left, right
    MixRamp mix_ramp_;
};

} // namespace Morvane
