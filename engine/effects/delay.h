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

// A stereo or ping-pong delay with tempo-synced times, a band-limited
// feedback path and a slow, slight time modulation.
class Delay : public ChainMember {
public:
    enum TimeBase : std::int32_t { Ms100, Eighth, DottedEighth, EighthTriplet };
    enum Mode : std::int32_t { Single, PingPong11, PingPong113, PingPong12, PingPong21 };

    explicit Delay(const ModValue* values, LineAllocation lines = LineAllocation::WithObject);

    // The floats the lines take at a rate.
    static std::size_t line_floats(float rate);

    void set_sample_rate(float rate);
    // Allocates and clears the lines for the current rate (OnDemand);
    // nothing once they exist. Needed before process.
    void prepare_lines();
    // Runs on silent `memory` from now on (Lent), starting from silence;
    // only while it holds line_floats of the rate is the delay heard, and
    // without lines it passes the signal through.
    void lend_lines(std::span<float> memory);
    bool lines_ready() const { return stereo_line_ != nullptr; }
    void reset();
    void set_factor(float factor);   // 0.125..8, times the time base
    void set_time_base(std::int32_t base);
    void set_mode(std::int32_t mode);
    void set_color(float hz);
    void set_tempo(float bpm);
    float* process(const float* sources, float* block);

    // The delay time in frames reached at the end of the last sub-block.
    float time() const { return time_; }
    // The longest time the current mode's line can hold, in frames.
    float max_time() const;

private:
    void size_lines();   // for the current rate, cleared: the lines set, or null
    void update_base_time();
    void update_filters();
    template <bool Unwritten> void render_single(float* block, float step, float feedback);
    template <bool Unwritten> void render_ping_pong(float* block, float step, float feedback);

    const ModValue& factor_mod_;   // octaves on top of the factor
    const ModValue& feedback_;
    const ModValue& mix_;
    float sample_rate_ = 48000.0f;
    float factor_ = 1.0f;
    std::int32_t time_base_ = Ms100;
    std::int32_t mode_ = Single;
    float color_ = 800.0f;
    float tempo_ = 120.0f;

    EffectLines memory_;              // the stereo line, then the mono one
    float* stereo_line_ = nullptr;   // interleaved, a power of two of frames
    float* mono_line_ = nullptr;
    std::uint32_t stereo_mask_ = 0, mono_mask_ = 0;
    std::uint32_t stereo_write_ = 0, mono_write_ = 0;
    // Frames written since the line was last reset, up to its length.
    std::uint32_t stereo_written_ = 0, mono_written_ = 0;

    float mod_cos_ = 1.0f, mod_sin_ = 0.0f;   // the slow modulation pair
    float rotate_cos_ = 1.0f, rotate_sin_ = 0.0f;
    float base_time_ = 0.0f;                  // frames
    float smooth1_ = 0.0f, smooth2_ = 0.0f;
    float smoothing_ = 1.0f;
    float time_ = 1.0f;

    float feedback_scale_ = 1.0f;   // (lo + hi) / hi, makes up the band's loss
    float feedback_limit_ = 1.0f;   // the feedback that keeps the loop's peak gain at one
    FirstOrderCoefficients lowpass_, highpass_;
    F4 stereo_lowpass_, stereo_highpass_;   // lanes: left, right
    float mono_lowpass_ = 0.0f, mono_highpass_ = 0.0f;
    MixRamp mix_ramp_;
};

} // namespace Morvane
