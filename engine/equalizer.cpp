#include "engine/equalizer.h"

#include <algorithm>
#include <cmath>

#include "engine/denormal_guard.h"
#include "engine/fast_math.h"
#include "engine/mod_matrix.h"
#include "engine/stereo_block.h"

namespace Morvane {

namespace {

// g = π f / rate stays below π/2 (the Nyquist frequency) and above a
// fraction of a hertz, where the filter would only gather rounding noise.
constexpr float kMinG = 1.0e-5f, kMaxG = 1.5f;
// ±48 dB of band gain.
constexpr float kMaxLog2Gain = 8.0f;
constexpr float kMinDamping = 0.1f, kMaxDamping = 4.0f;

float finite_clamp(float x, float lo, float hi, float fallback) {
    return std::isfinite(x) ? std::clamp(x, lo, hi) : fallback;
}

// One band for one sub-block. The state-variable filter
//   hp = (x − (k + g)·s1 − s2)/(g² + k·g + 1), bp = s1 + g·hp, lp = s2 + g·bp,
//   s1 += 2g·hp, s2 += 2g·bp, y = mL·lp + mB·bp + mH·hp
// regrouped around v = x − (k + g)·s1 − s2, so that the states only wait for
// one multiply-add after v, and each output is a sum of s1, s2 and v.
struct BandCoefficients {
    F4 k_plus_g;          // k + g
    F4 e1, two_g, e2;     // s1 += e1·v; s2 += 2g·s1 + e2·v
    F4 o1, o2, ov;        // y = o1·s1 + o2·s2 + ov·v

    BandCoefficients(std::int32_t type, float g, float k, float log2_gain) {
        const float h = std::exp2(0.5f * log2_gain);           // √A
        const float root_h = std::exp2(0.25f * log2_gain);     // √√A
        float mix_lp = 1.0f, mix_hp = 1.0f;
        const float mix_bp = h * k;
        if (type == Equalizer::Peaking) {
            k /= h;
        } else if (type == Equalizer::HighShelf) {
            g *= root_h;
            mix_hp = h * h;
        } else {
            g /= root_h;
            mix_lp = h * h;
        }
        const float d = 1.0f / (g * g + k * g + 1.0f);
        k_plus_g = F4(k + g);
        e1 = F4(2.0f * g * d);
        two_g = F4(2.0f * g);
        e2 = F4(2.0f * g * g * d);
        o1 = F4(mix_lp * g + mix_bp);
        o2 = F4(mix_lp);
        ov = F4(d * (mix_lp * g * g + mix_bp * g + mix_hp));
    }

    F4 tick(F4 x, F4& s1, F4& s2) const {
        // A tiny input times a tiny coefficient (low g) would be a denormal.
        x = flush_denormal(x);
        const F4 v = (x - s2) - k_plus_g * s1;
        const F4 y = o1 * s1 + o2 * s2 + ov * v;
        s2 = flush_denormal(s2 + two_g * s1 + e2 * v);
        s1 = flush_denormal(s1 + e1 * v);
        return y;
    }
};

} // namespace

Equalizer::Equalizer(const ModValue* values) {
    bands_[0].frequency = &values[static_cast<int>(ModDestination::EqFreq1)];
    bands_[0].gain = &values[static_cast<int>(ModDestination::EqGain1)];
    bands_[0].type = LowShelf;
    bands_[1].frequency = &values[static_cast<int>(ModDestination::EqFreq2)];
    bands_[1].gain = &values[static_cast<int>(ModDestination::EqGain2)];
    bands_[1].type = HighShelf;
    set_sample_rate(48000.0f);
}

void Equalizer::set_sample_rate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    pitch_base_ = std::log2(440.0f / rate) - 5.75f;
    reset();
}

void Equalizer::reset() {
    for (Band& b : bands_) b.s1 = b.s2 = F4(0.0f);
}

void Equalizer::set_band_type(int band, std::int32_t type) {
    if (band < 0 || band >= kBands) return;
    bands_[band].type = std::clamp<std::int32_t>(type, LowShelf, Peaking);
}

void Equalizer::set_damping(int band, float k) {
    if (band < 0 || band >= kBands) return;
    bands_[band].damping = finite_clamp(k, kMinDamping, kMaxDamping, kMaxDamping);
}

float* Equalizer::process(const float* sources, float* block) {
    Band& b1 = bands_[0];
    Band& b2 = bands_[1];
    const auto coefficients = [&](const Band& b) {
        // The exponent is held inside the fast exponent's range first.
        const float exponent = finite_clamp(b.frequency->evaluate(sources) + pitch_base_, -40.0f, 2.0f, -40.0f);
        const float g = std::clamp(fast_exp2(exponent), kMinG, kMaxG);
        const float log2_gain = finite_clamp(b.gain->evaluate(sources), -kMaxLog2Gain, kMaxLog2Gain, 0.0f);
        return BandCoefficients(b.type, g, b.damping, log2_gain);
    };
    const BandCoefficients c1 = coefficients(b1);
    const BandCoefficients c2 = coefficients(b2);

    F4 s11 = b1.s1, s12 = b1.s2, s21 = b2.s1, s22 = b2.s2;
    for (int i = 0; i < kSubBlockFrames; ++i) {
        float* frame = block + 2 * i;
        const F4 y1 = c1.tick(F4::load2(frame), s11, s12);
        c2.tick(y1, s21, s22).store2(frame);
    }
    b1.s1 = s11;
    b1.s2 = s12;
    b2.s1 = s21;
    b2.s2 = s22;
    return block;
}

} // namespace Morvane
