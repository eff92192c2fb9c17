#include "engine/effects/delay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/denormal_guard.h"
#include "engine/fast_math.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/signal_bound.h"
#include "engine/stereo_block.h"

namespace Morvane {
namespace {

// Tap time ratios (left, right) per mode.
constexpr float kTapRatios[5][2] = {{1.0f, 1.0f}, {1.0f, 2.0f}, {1.1304f, 2.0f}, {1.0f, 3.0f}, {2.0f, 3.0f}};

std::uint32_t line_frames(float seconds, float rate) {
    return std::bit_ceil(static_cast<std::uint32_t>(std::ceil(seconds * std::min(rate, kLongestLineRate))));
}

bool ping_pong(std::int32_t mode) { return mode != Delay::Single; }

} // namespace

Delay::Delay(const ModValue* values, LineAllocation lines)
    : factor_mod_(values[static_cast<int>(ModDestination::DelayFactor)]),
      feedback_(values[static_cast<int>(ModDestination::DelayFeedback)]),
      mix_(values[static_cast<int>(ModDestination::DelayMix)]),
      memory_(lines) {
    set_sample_rate(48000.0f);
}

std::size_t Delay::line_floats(float rate) {
    return 2 * static_cast<std::size_t>(line_frames(4.0f, rate)) + line_frames(8.0f, rate);
}

void Delay::prepare_lines() {
    if (!memory_.want()) return;
    size_lines();
    stereo_write_ = mono_write_ = 0;
}

void Delay::lend_lines(std::span<float> memory) {
    memory_.lend(memory);
    size_lines();
    reset();
}

void Delay::size_lines() {
    stereo_line_ = memory_.fit(line_floats(sample_rate_));
    mono_line_ = stereo_line_ ? stereo_line_ + 2 * (static_cast<std::size_t>(stereo_mask_) + 1) : nullptr;
}

void Delay::set_sample_rate(float rate) {
    sample_rate_ = rate;
    const std::uint32_t stereo = line_frames(4.0f, rate), mono = line_frames(8.0f, rate);
    stereo_mask_ = stereo - 1;
    mono_mask_ = mono - 1;
    size_lines();
    const double angle = 2.0 * std::numbers::pi * 7.52 / rate;
    rotate_cos_ = static_cast<float>(std::cos(angle));
    rotate_sin_ = static_cast<float>(std::sin(angle));
    smoothing_ = control_coefficient(rate, 0.02f);
    update_filters();
    update_base_time();
    reset();
}

void Delay::reset() {
    // The lines keep what they hold (clearing them would take megabytes of
    // writes on the audio thread): taps reaching past what was written since
    // read zero, as from cleared lines.
    stereo_written_ = mono_written_ = 0;
    stereo_write_ = mono_write_ = 0;
    stereo_lowpass_ = stereo_highpass_ = F4(0.0f);
    mono_lowpass_ = mono_highpass_ = 0.0f;
    smooth1_ = smooth2_ = base_time_;
    time_ = std::clamp(base_time_ * fast_exp2(std::clamp(factor_mod_.base, -20.0f, 20.0f)), 1.0f, max_time());
    mix_ramp_.jump(mix_.base);
}

void Delay::set_factor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    factor_ = factor;
    update_base_time();
}

void Delay::set_time_base(std::int32_t base) {
    time_base_ = std::clamp<std::int32_t>(base, Ms100, EighthTriplet);
    update_base_time();
}

void Delay::set_mode(std::int32_t mode) {
    mode = std::clamp<std::int32_t>(mode, Single, PingPong21);
    // The two kinds of mode use different lines. The one taking over has sat
    // idle since it was last used: start it empty rather than replay that.
    if (ping_pong(mode) != ping_pong(mode_)) {
        if (ping_pong(mode)) {
            mono_written_ = 0;
            mono_lowpass_ = mono_highpass_ = 0.0f;
        } else {
            stereo_written_ = 0;
            stereo_lowpass_ = stereo_highpass_ = F4(0.0f);
        }
    }
    mode_ = mode;
}

void Delay::set_color(float hz) {
    if (!std::isfinite(hz) || hz <= 0.0f) return;
    color_ = hz;
    update_filters();
}

void Delay::set_tempo(float bpm) {
    if (!(bpm >= 1.0f) || !std::isfinite(bpm)) bpm = 120.0f;
    if (bpm == tempo_) return;
    tempo_ = bpm;
    update_base_time();
}

float Delay::max_time() const {
    if (!ping_pong(mode_)) return static_cast<float>(stereo_mask_ - 1);
    return static_cast<float>(mono_mask_ - 1) / std::max(kTapRatios[mode_][0], kTapRatios[mode_][1]);
}

void Delay::update_base_time() {
    const float beats[4] = {0.1f, 30.0f / tempo_, 45.0f / tempo_, 20.0f / tempo_};
    base_time_ = factor_ * sample_rate_ * beats[time_base_];
}

void Delay::update_filters() {
    const double lo = std::max(20.0, color_ / 4.0);
    const double hi = std::min(16000.0, color_ * 4.0);
    feedback_scale_ = static_cast<float>((lo + hi) / hi);
    lowpass_ = FirstOrderCoefficients::lowpass(hi, sample_rate_);
    highpass_ = FirstOrderCoefficients::highpass(lo, sample_rate_);
    // The scale makes up the analog band's loss; the digital filters lose
    // less towards the top (their band's peak times the scale exceeds one by
    // up to 0.3 % at 44.1 kHz and 11 % at 8 kHz), and a loop gaining on every
    // pass grows without end where the time holds still. Full feedback keeps
    // the loop's gain at one at most.
    const double limit = 1.0 / cascade_peak_gain(lowpass_, highpass_);
    feedback_limit_ = static_cast<float>(limit);
    if (feedback_limit_ > limit) feedback_limit_ = std::nextafter(feedback_limit_, 0.0f);
}

float* Delay::process(const float* sources, float* block) {
    if (!stereo_line_) return block;
    // Slow modulation, about 0.47 Hz, kept on the unit circle.
    const float c = mod_cos_ * rotate_cos_ - mod_sin_ * rotate_sin_;
    const float s = mod_cos_ * rotate_sin_ + mod_sin_ * rotate_cos_;
    const float norm = 1.0f / std::sqrt(c * c + s * s);
    mod_cos_ = c * norm;
    mod_sin_ = s * norm;

    smooth1_ += (base_time_ - smooth1_) * smoothing_;
    smooth2_ += (smooth1_ - smooth2_) * smoothing_;
    const float factor = fast_exp2(std::clamp(factor_mod_.evaluate(sources), -20.0f, 20.0f));
    // Never shorter than a frame (the tap would read the slot being written)
    // and never longer than the line: a slow host tempo or a large factor
    // can ask for more than it holds.
    const float target = std::clamp(smooth2_ * factor * (1.0f + 0.001f * mod_cos_), 1.0f, max_time());
    const float step = (target - time_) * (1.0f / kSubBlockFrames);
    const float feedback =
        std::min(std::clamp(feedback_.evaluate(sources), 0.0f, 1.0f) * feedback_scale_, feedback_limit_);
    const float mix = mix_.evaluate(sources);
    mix_ramp_.begin(mix);
    // Until every frame of the line has been written once since the last reset.
    if (ping_pong(mode_)) {
        if (mono_written_ <= mono_mask_)
            render_ping_pong<true>(block, step, feedback);
        else
            render_ping_pong<false>(block, step, feedback);
        mono_written_ = std::min(mono_written_ + kSubBlockFrames, mono_mask_ + 1);
    } else {
        if (stereo_written_ <= stereo_mask_)
            render_single<true>(block, step, feedback);
        else
            render_single<false>(block, step, feedback);
        stereo_written_ = std::min(stereo_written_ + kSubBlockFrames, stereo_mask_ + 1);
    }
    mix_ramp_.finish(mix);
    time_ = target;
    return block;
}

// With Unwritten, a tap reaching past the frames written since the last
// reset reads zero: whole frames back, the newer sample was written `whole`
// frames ago and the older one a frame before it.
template <bool Unwritten> void Delay::render_single(float* block, float step, float feedback) {
    // Working copies: the block and the line are written through pointers,
    // which would otherwise make every member a memory round trip per frame.
    float* line = stereo_line_;
    const std::uint32_t mask = stereo_mask_;
    std::uint32_t write = stereo_write_;
    const FirstOrderCoefficients lowpass = lowpass_, highpass = highpass_;
    F4 low = stereo_lowpass_, high = stereo_highpass_;
    MixRamp ramp = mix_ramp_;
    float time = time_;
    const F4 fb(feedback), bound(signal_bound);
    for (int i = 0; i < kSubBlockFrames; ++i) {
        float* frame = block + 2 * i;
        time += step;
        const auto whole = static_cast<std::uint32_t>(time);
        const F4 fraction(time - static_cast<float>(whole));
        const std::uint32_t at = (write - whole) & mask;
        F4 newer = F4::load2(line + 2 * at);
        F4 older = F4::load2(line + 2 * ((at - 1) & mask));
        if constexpr (Unwritten) {
            const std::uint32_t written = stereo_written_ + static_cast<std::uint32_t>(i);
            if (whole > written) newer = F4(0.0f);
            if (whole + 1 > written) older = F4(0.0f);
        }
        const F4 tap = newer + (older - newer) * fraction;
        const F4 filtered = highpass.process(lowpass.process(tap, low), high);
        const F4 x = F4::load2(frame);
        flush_denormal(x + fb * filtered).store2(line + 2 * write);
        ramp.step();
        bound_signal(F4(ramp.dry()) * x + F4(ramp.wet()) * filtered, bound).store2(frame);
        write = (write + 1) & mask;
    }
    // The tap was written seconds ago and has left the cache; fetch what the
    // next sub-block reads.
    const std::uint32_t next = (write + kSubBlockFrames - static_cast<std::uint32_t>(time)) & mask;
    __builtin_prefetch(line + 2 * next);
    __builtin_prefetch(line + 2 * ((next + kSubBlockFrames) & mask));
    stereo_write_ = write;
    mix_ramp_ = ramp;
    stereo_lowpass_ = flush_denormal(low);
    stereo_highpass_ = flush_denormal(high);
}

template <bool Unwritten> void Delay::render_ping_pong(float* block, float step, float feedback) {
    float* line = mono_line_;
    const std::uint32_t mask = mono_mask_;
    // Both taps at once: lane 0 left, lane 1 right.
    const F4 ratios(kTapRatios[mode_][0], kTapRatios[mode_][1], 0.0f, 0.0f);
    const F4 time_step = ratios * F4(step);
    F4 times = ratios * F4(time_);
    // Working copies, as above.
    const FirstOrderCoefficients lowpass = lowpass_, highpass = highpass_;
    MixRamp ramp = mix_ramp_;
    float low = mono_lowpass_, high = mono_highpass_;
    std::uint32_t write = mono_write_;
    const F4 bound(signal_bound);
    for (int i = 0; i < kSubBlockFrames; ++i) {
        float* frame = block + 2 * i;
        times += time_step;
        std::int32_t whole[4];
        to_int(times, whole);
        const F4 fraction = times - trunc(times);
        const std::uint32_t left_at = (write - static_cast<std::uint32_t>(whole[0])) & mask;
        const std::uint32_t right_at = (write - static_cast<std::uint32_t>(whole[1])) & mask;
        float newer_left = line[left_at], newer_right = line[right_at];
        float older_left = line[(left_at - 1) & mask], older_right = line[(right_at - 1) & mask];
        if constexpr (Unwritten) {
            const std::uint32_t written = mono_written_ + static_cast<std::uint32_t>(i);
            const auto left_back = static_cast<std::uint32_t>(whole[0]), right_back = static_cast<std::uint32_t>(whole[1]);
            if (left_back > written) newer_left = 0.0f;
            if (left_back + 1 > written) older_left = 0.0f;
            if (right_back > written) newer_right = 0.0f;
            if (right_back + 1 > written) older_right = 0.0f;
        }
        const F4 newer(newer_left, newer_right, 0.0f, 0.0f);
        const F4 older(older_left, older_right, 0.0f, 0.0f);
        const F4 taps = newer + (older - newer) * fraction;
        const float right = taps[1];
        const float input = (frame[0] + frame[1]) * 0.5f + feedback * right;
        line[write] = flush_denormal(highpass.process(lowpass.process(input, low), high));
        ramp.step();
        bound_signal(F4(ramp.dry()) * F4::load2(frame) + F4(ramp.wet()) * taps, bound).store2(frame);
        write = (write + 1) & mask;
    }
    // The taps were written seconds ago and have left the cache; fetch what
    // the next sub-block reads.
    std::int32_t whole[4];
    to_int(times, whole);
    __builtin_prefetch(line + ((write + kSubBlockFrames - static_cast<std::uint32_t>(whole[0])) & mask));
    __builtin_prefetch(line + ((write + kSubBlockFrames - static_cast<std::uint32_t>(whole[1])) & mask));
    mono_write_ = write;
    mix_ramp_ = ramp;
    mono_lowpass_ = flush_denormal(low);
    mono_highpass_ = flush_denormal(high);
}

} // namespace Morvane
