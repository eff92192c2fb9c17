#include "engine/effects/phaser.h"

#include <algorithm>
#include <cmath>

#include "engine/denormal_guard.h"
#include "engine/fast_math.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/signal_bound.h"
#include "engine/stereo_block.h"
#include "engine/units.h"

namespace Morvane {

Phaser::Phaser(const ModValue* values) : frequency_(values[static_cast<int>(ModDestination::PhaserFreq)]) {
    set_sample_rate(48000.0f);
}

void Phaser::set_sample_rate(float rate) {
    pitch_base_ = units::pitch_base(rate);
    reset();
}

void Phaser::reset() {
    for (F4& s : states_) s = F4(0.0f);
}

void Phaser::set_feedback_pair(double d, double e) {
    // |d| < 1 keeps the loop stable; the pair from the parameter stays within 0.99.
    feedback_ = std::isfinite(d) ? std::clamp(d, -0.99, 0.99) : 0.0;
    mix_ = std::isfinite(e) ? std::clamp(e, -2.0, 2.0) : 1.0;
}

float* Phaser::process(const float* sources, float* block) {
    // Held well inside the fast exponent's range: from far below 1 Hz to
    // beyond the Nyquist frequency, where t approaches ±1.
    const float exponent = std::clamp(frequency_.evaluate(sources) + pitch_base_, -40.0f, 12.0f);
    const float g = fast_exp2(exponent);
    const float t = (g - 2.0f) / (g + 2.0f);
    const float t2 = t * t, t3 = t2 * t, t4 = t2 * t2, t5 = t4 * t;
    const float d = static_cast<float>(feedback_);
    const float loop = 1.0f / (1.0f - d * t4);

    // Stage k's output is t^k·u + p_k, with p_k the partial sums of the
    // states, and u = x + d·y4 solved from y4 = t⁴·u + p_4. Written out, the
    // new states are linear in u, x and the old states, which keeps the
    // chain from one frame to the next short.
    const F4 vt(t), vt2(t2), vt3(t3);
    const F4 u_from_x(1.0f + d * loop * t4), u_from_p4(d * loop);
    const F4 y4_from_x(loop * t4), y4_from_p4(loop);
    const F4 k1(1.0f - t2), k2(t - t3), k3(t2 - t4), k4(t3 - t5);
    const F4 wet(static_cast<float>(mix_)), out_gain(0.7f), bound(signal_bound);

    F4 s1 = states_[0], s2 = states_[1], s3 = states_[2], s4 = states_[3];
    for (int i = 0; i < kSubBlockFrames; ++i) {
        float* frame = block + 2 * i;
        const F4 x = F4::load2(frame);
        const F4 p2 = s1 * vt + s2;
        const F4 p3 = p2 * vt + s3;
        const F4 p4 = (s1 * vt3 + s2 * vt2) + (s3 * vt + s4);
        const F4 u = u_from_x * x + u_from_p4 * p4;
        const F4 y4 = y4_from_x * x + y4_from_p4 * p4;
        const F4 n1 = k1 * u - vt * s1;
        const F4 n2 = k2 * u + (s1 - vt * p2);
        const F4 n3 = k3 * u + (p2 - vt * p3);
        const F4 n4 = k4 * u + (p3 - vt * p4);
        s1 = n1;
        s2 = n2;
        s3 = n3;
        s4 = n4;
        // The resonance at full feedback reaches 140 times the input.
        bound_signal(out_gain * (x + wet * y4), bound).store2(frame);
    }
    states_[0] = flush_denormal(s1);
    states_[1] = flush_denormal(s2);
    states_[2] = flush_denormal(s3);
    states_[3] = flush_denormal(s4);
    return block;
}

} // namespace Morvane
