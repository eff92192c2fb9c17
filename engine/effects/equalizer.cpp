#include "engine/effects/equalizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/denormal_guard.h"
#include "engine/fast_math.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/signal_bound.h"
#include "engine/stereo_block.h"
#include "engine/units.h"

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
    float k_plus_g;          // k + g
    float e1, two_g, e2;     // s1 += e1·v; s2 += 2g·s1 + e2·v
    float o1, o2, ov;        // y = o1·s1 + o2·s2 + ov·v

    BandCoefficients(std::int32_t type, float g, float k, float log2_gain) {
        const float root_h = exp2_accurate(F4(0.25f * log2_gain))[0];   // √√A
        const float h = root_h * root_h;                                // √A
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
        k_plus_g = k + g;
        e1 = 2.0f * g * d;
        two_g = 2.0f * g;
        e2 = 2.0f * g * g * d;
        o1 = mix_lp * g + mix_bp;
        o2 = mix_lp;
        ov = d * (mix_lp * g * g + mix_bp * g + mix_hp);
    }
};

// Both bands in one vector: lanes 0 and 1 run band 1 on frame n (left,
// right) while lanes 2 and 3 run band 2 on band 1's output of frame n − 1.
// The two recurrences then share one chain of operations per frame.
struct PackedBands {
    // With v = x − s2 − (k + g)·s1 substituted, each new state is a plain
    // weighted sum of the old states and the input, so the chain from one
    // frame to the next is a multiply and two adds.
    F4 a11, a12, b1;   // s1' = a11·s1 + a12·s2 + b1·x
    F4 a21, a22, b2;   // s2' = a21·s1 + a22·s2 + b2·x
    F4 c1, c2, d;      // y = c1·s1 + c2·s2 + d·x

    PackedBands(const BandCoefficients& p, const BandCoefficients& q) {
        auto pack = [&](auto f) { return F4(f(p), f(p), f(q), f(q)); };
        a11 = pack([](const BandCoefficients& c) { return 1.0f - c.e1 * c.k_plus_g; });
        a12 = pack([](const BandCoefficients& c) { return -c.e1; });
        b1 = pack([](const BandCoefficients& c) { return c.e1; });
        a21 = pack([](const BandCoefficients& c) { return c.two_g - c.e2 * c.k_plus_g; });
        a22 = pack([](const BandCoefficients& c) { return 1.0f - c.e2; });
        b2 = pack([](const BandCoefficients& c) { return c.e2; });
        c1 = pack([](const BandCoefficients& c) { return c.o1 - c.ov * c.k_plus_g; });
        c2 = pack([](const BandCoefficients& c) { return c.o2 - c.ov; });
        d = pack([](const BandCoefficients& c) { return c.ov; });
    }

    F4 tick(F4 x, F4& s1, F4& s2) const {
        const F4 y = (c1 * s1 + c2 * s2) + d * x;
        // Near the top of the range both poles sit close to zero and the
        // states can fall by orders of magnitude per frame.
        const F4 n1 = flush_denormal((a11 * s1 + a12 * s2) + b1 * x);
        s2 = flush_denormal((a21 * s1 + a22 * s2) + b2 * x);
        s1 = n1;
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
    pitch_base_ = units::pitch_base(rate);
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
    const PackedBands c(coefficients(b1), coefficients(b2));

    // Lanes: band 1 left, right, band 2 left, right.
    F4 s1(b1.s1[0], b1.s1[1], b2.s1[0], b2.s1[1]);
    F4 s2(b1.s2[0], b1.s2[1], b2.s2[0], b2.s2[1]);
    const F4 first_band(1.0f, 1.0f, 0.0f, 0.0f);
    const F4 second_band(0.0f, 0.0f, 1.0f, 1.0f);
    const F4 band1_lanes = first_band != F4(0.0f);
    const F4 band2_lanes = second_band != F4(0.0f);
    const F4 bound(signal_bound);
    // A tiny input times a tiny coefficient (low g) would be a denormal.
    F4 x = flush_denormal(F4::load2(block));
    {
        // Frame 0 enters band 1; band 2 has nothing yet and keeps its state.
        F4 n1 = s1, n2 = s2;
        const F4 y = c.tick(x, n1, n2);
        s1 = select(band1_lanes, n1, s1);
        s2 = select(band1_lanes, n2, s2);
        x = low_pair_with_high(F4::load2(block + 2), y);
    }
    for (int i = 1; i < kSubBlockFrames; ++i) {
        const F4 y = c.tick(flush_denormal(x), s1, s2);
        store_high_pair(bound_signal(y, bound), block + 2 * (i - 1));
        if (i + 1 < kSubBlockFrames) x = low_pair_with_high(F4::load2(block + 2 * (i + 1)), y);
        else x = low_pair_with_high(F4(0.0f), y);
    }
    {
        // The last frame leaves band 2; band 1 waits for the next sub-block.
        F4 n1 = s1, n2 = s2;
        const F4 y = c.tick(flush_denormal(x), n1, n2);
        s1 = select(band2_lanes, n1, s1);
        s2 = select(band2_lanes, n2, s2);
        store_high_pair(bound_signal(y, bound), block + 2 * (kSubBlockFrames - 1));
    }
    // An infinite input leaves infinite states; they must not outlive the sub-block.
    const F4 largest(std::numeric_limits<float>::max());
    s1 = s1 & (abs(s1) <= largest);
    s2 = s2 & (abs(s2) <= largest);
    b1.s1 = F4(s1[0], s1[1], 0.0f, 0.0f);
    b1.s2 = F4(s2[0], s2[1], 0.0f, 0.0f);
    b2.s1 = F4(s1[2], s1[3], 0.0f, 0.0f);
    b2.s2 = F4(s2[2], s2[3], 0.0f, 0.0f);
    return block;
}

} // namespace Morvane
