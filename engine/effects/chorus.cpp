#include "engine/effects/chorus.h"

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

constexpr float kRateFactors[2][2] = {{1.0f, 1.0f}, {0.7f, 1.3f}};   // one voice, two voices
// An LFO moves at most this far per sub-block (about 240 Hz at 48 kHz), so
// the rotation below stays accurate and the triangle wraps once at most.
constexpr float kMaxCyclesPerBlock = 0.08f;

// cos and sin of a small angle (|a| ≤ 0.51), to well below float precision.
void small_rotation(float a, float& c, float& s) {
    const float a2 = a * a;
    c = 1.0f - a2 * (0.5f - a2 * (1.0f / 24.0f - a2 * (1.0f / 720.0f - a2 * (1.0f / 40320.0f))));
    s = a * (1.0f - a2 * (1.0f / 6.0f - a2 * (1.0f / 120.0f - a2 * (1.0f / 5040.0f))));
}

float triangle(float phase) { return phase >= 1.0f ? 2.0f - phase : phase; }

// The next power of two at or above a hundredth of a second.
std::uint32_t line_frames(float rate) {
    return std::bit_ceil(std::max(4u, static_cast<std::uint32_t>(std::ceil(std::min(rate, kLongestLineRate) / 100.0f))));
}

} // namespace

Chorus::Chorus(const ModValue* values, LineAllocation line)
    : rate_(values[static_cast<int>(ModDestination::ChorusRate)]),
      depth_(values[static_cast<int>(ModDestination::ChorusDepth)]),
      mix_(values[static_cast<int>(ModDestination::ChorusMix)]),
      memory_(line) {
    set_sample_rate(48000.0f);
}

std::size_t Chorus::line_floats(float rate) { return 2 * static_cast<std::size_t>(line_frames(rate)); }

void Chorus::lend_line(std::span<float> memory) {
    memory_.lend(memory);
    line_ = memory_.fit(line_floats(sample_rate_));
    reset();
}

void Chorus::set_sample_rate(float rate) {
    sample_rate_ = rate;
    line_ = memory_.fit(line_floats(rate));
    mask_ = line_frames(rate) - 1;
    lowpass_ = FirstOrderCoefficients::lowpass(8000.0, rate);
    highpass_ = FirstOrderCoefficients::highpass(120.0, rate);
    reset();
}

void Chorus::reset() {
    if (line_) std::fill(line_, line_ + line_floats(sample_rate_), 0.0f);
    write_ = 0;
    lowpass_state_ = highpass_state_ = F4(0.0f);
    mix_ramp_.jump(mix_.base);
}

void Chorus::set_lfo_mode(std::int32_t mode) { sine_ = mode == 1; }

void Chorus::set_voices(bool two) {
    if (two_voices_ && !two) phase_[0] = phase_[1] = -1.0f;
    two_voices_ = two;
}

void Chorus::begin_block() {
    for (int l = 0; l < 2; ++l) {
        const float scale = 1.0f / std::sqrt(cos_[l] * cos_[l] + sin_[l] * sin_[l]);
        cos_[l] *= scale;
        sin_[l] *= scale;
    }
}

void Chorus::advance_lfos(float cycles) {
    const float* k = kRateFactors[two_voices_ ? 1 : 0];
    for (int l = 0; l < 2; ++l) {
        const float step = std::min(kMaxCyclesPerBlock, cycles * k[l]);
        if (sine_) {
            float c, s;
            small_rotation(2.0f * std::numbers::pi_v<float> * step, c, s);
            const float x = cos_[l], y = sin_[l];
            cos_[l] = x * c - y * s;
            sin_[l] = x * s + y * c;
        } else {
            phase_[l] += 4.0f * step;
            if (phase_[l] >= 3.0f) phase_[l] -= 4.0f;
        }
    }
}

float* Chorus::process(const float* sources, float* block) {
    if (!line_) return block;
    const float cycles =
        kSubBlockFrames * fast_exp2(std::clamp(rate_.evaluate(sources), -20.0f, 20.0f)) / sample_rate_;
    const float depth = std::min(kMaxDepthSeconds, fast_exp2(std::clamp(depth_.evaluate(sources), -40.0f, 0.0f))) *
                        sample_rate_;

    // The tap positions of this sub-block come from the LFOs before they move.
    F4 lfo;
    if (sine_) {
        lfo = F4(cos_[0], sin_[0], cos_[1], sin_[1]);
    } else if (two_voices_) {
        const float t1 = triangle(phase_[0]), t2 = triangle(phase_[1]);
        lfo = F4(t1, t2, -t2, -t1);
    } else {
        const float t = triangle(phase_[0]);
        lfo = F4(t, -t, t, -t);
    }
    advance_lfos(cycles);
    // 1.2 × 8 ms fits the line at any rate above 5 kHz; the clamp covers the rest.
    const F4 target = min((lfo * F4(0.5f) + F4(0.7f)) * F4(depth), F4(static_cast<float>(mask_ - 1)));

    const float mix = mix_.evaluate(sources);
    mix_ramp_.begin(mix);
    if (two_voices_)
        render<true>(block, target);
    else
        render<false>(block, target);
    mix_ramp_.finish(mix);
    return block;
}

template <bool TwoVoices> void Chorus::render(float* block, F4 target) {
    // Working copies: the block and the line are written through pointers,
    // which would otherwise make every member a memory round trip per frame.
    const F4 step = (target - delays_) * F4(1.0f / kSubBlockFrames);
    F4 delay = delays_;
    float* line = line_;
    const std::uint32_t mask = mask_;
    std::uint32_t write = write_;
    const FirstOrderCoefficients lowpass = lowpass_, highpass = highpass_;
    F4 low = lowpass_state_, high = highpass_state_;
    MixRamp ramp = mix_ramp_;
    const F4 bound(signal_bound);
    for (int i = 0; i < kSubBlockFrames; ++i) {
        float* frame = block + 2 * i;
        const F4 x = F4::load2(frame);
        x.store2(line + 2 * write);
        delay += step;
        std::int32_t whole[4];
        to_int(delay, whole);
        const F4 fraction = delay - trunc(delay);
        // Tap lanes read left, right, left, right.
        auto tap = [&](int t, std::uint32_t back) {
            return line[2 * ((write - static_cast<std::uint32_t>(whole[t]) - back) & mask) + (t & 1)];
        };
        F4 n, o;
        if constexpr (TwoVoices) {
            n = F4(tap(0, 0), tap(1, 0), tap(2, 0), tap(3, 0));
            o = F4(tap(0, 1), tap(1, 1), tap(2, 1), tap(3, 1));
        } else {
            n = F4(tap(0, 0), tap(1, 0), 0.0f, 0.0f);
            o = F4(tap(0, 1), tap(1, 1), 0.0f, 0.0f);
        }
        const F4 taps = n + (o - n) * fraction;
        F4 wet = taps;
        if constexpr (TwoVoices) wet = taps + high_pair(taps);
        wet = highpass.process(lowpass.process(wet, low), high);
        ramp.step();
        bound_signal(F4(ramp.dry()) * x + F4(ramp.wet()) * wet, bound).store2(frame);
        write = (write + 1) & mask;
    }
    write_ = write;
    mix_ramp_ = ramp;
    lowpass_state_ = flush_denormal(low);
    highpass_state_ = flush_denormal(high);
    delays_ = target;
}

} // namespace Morvane
