/*
 * Produces four lanes of noise by ramping between random targets and passing the ramp through
 * optional brown, highpass and lowpass stages, in that order. read_noise turns the three settings
 * flags into an index and runs one of eight loops compiled for that combination, so no filter flag
 * is tested per sample. Ramp position, filter memories and hold counter live in NoiseState and
 * carry over between calls; the settings are only read.
 */
#include "engine/oscillators/noise_oscillator.h"

#include <algorithm>
#include <cmath>

namespace Morvane {

namespace {

// The largest shift whose hold length still fits the 8-bit counter.
constexpr std::uint32_t kMaxHoldShift = 7;

template <bool Brown, bool Highpass, bool Lowpass>
void run_noise(NoiseState& s, const NoiseSettings& cfg, RandomStream& random, F4 out[kSubBlockFrames]) {
    // At least 1, because a zero hold would leave run at 0 and the outer loop would never advance.
    const int hold_length = std::max<int>(1, cfg.hold_length);
    const F4 hold_step(cfg.hold_step);
    const F4 c(cfg.color_coefficient), decay(cfg.brown_decay), gain(cfg.brown_gain);
    F4 value = s.value, step = s.step, hp = s.highpass, lp = s.lowpass, z = s.brown;
    int counter = s.hold_counter;

    int n = 0;
    while (n < kSubBlockFrames) {
        // Adding step hold_length times lands on the target: with a hold of 4, value 0.2 and
        // target 1.0, step is 0.2 and the ramp reads 0.4, 0.6, 0.8, 1.0.
        if (counter <= 0) {
            // Ramp to the next random target over the hold length.
            step = hold_step * ((random.next_2_4() - F4(3.0f)) - value);
            counter = hold_length;
        }
        const int run = std::min(counter, kSubBlockFrames - n);
        counter -= run;
        for (const int end = n + run; n < end; ++n) {
            value += step;
            F4 x = value;
            if constexpr (Brown) {
                z = decay * (x + z);
                x = gain * z;
            }
            if constexpr (Highpass) {
                // hp is the filter's memory, not its output: it moves by 2v while the low band is
                // the midpoint, which is then subtracted from the input.
                const F4 v = c * (x - hp);
                const F4 low = hp + v;
                hp = low + v;
                x = x - low;
            }
            if constexpr (Lowpass) {
                const F4 v = c * (x - lp);
                x = lp + v;
                lp = x + v;
            }
            out[n] = x;
        }
    }
    s.value = value;
    s.step = step;
    s.highpass = hp;
    s.lowpass = lp;
    s.brown = z;
    s.hold_counter = static_cast<std::uint8_t>(counter);
}

using NoiseRun = void (*)(NoiseState&, const NoiseSettings&, RandomStream&, F4*);
constexpr NoiseRun kNoiseRuns[8] = {
    run_noise<false, false, false>, run_noise<false, false, true>, run_noise<false, true, false>,
    run_noise<false, true, true>,   run_noise<true, false, false>, run_noise<true, false, true>,
    run_noise<true, true, false>,   run_noise<true, true, true>,
};

} // namespace

void NoiseSettings::set_sample_rate(float rate, std::uint32_t os) {
    hold_length = static_cast<std::uint8_t>(1u << std::min(os, kMaxHoldShift));
    hold_step = 1.0f / static_cast<float>(hold_length);
    // A rate of zero or less would make the brown integrator blow up; keep
    // the previous coefficients instead.
    if (rate > 0.0f && std::isfinite(rate)) {
        brown_decay = std::exp(-5.0f / rate);
        brown_gain = 600.0f / rate;
    }
}

void NoiseState::reset(RandomStream& random) {
    // Zero makes the next read draw a target straight away.
    hold_counter = 0;
    value = random.next_2_4() - F4(3.0f);
    step = F4(0.0f);
    highpass = F4(0.0f);
    lowpass = F4(0.0f);
    brown = F4(0.0f);
}

void read_noise(NoiseState& s, RandomStream& random, F4 out[kSubBlockFrames]) {
    if (s.settings == nullptr) {
        for (int n = 0; n < kSubBlockFrames; ++n) out[n] = F4(0.0f);
        return;
    }
    const NoiseSettings& cfg = *s.settings;
    // Bit order must match kNoiseRuns: brown with lowpass gives 5, the <true, false, true> entry.
    const int variant = (cfg.brown ? 4 : 0) | (cfg.highpass ? 2 : 0) | (cfg.lowpass ? 1 : 0);
    kNoiseRuns[variant](s, cfg, random, out);
}

} // namespace Morvane
