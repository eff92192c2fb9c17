#include "engine/effects/distortion.h"

#include <cmath>

#include "engine/denormal_guard.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/signal_bound.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

namespace {

// Modulation may push the drive anywhere; beyond 9 "Crush" would have less
// than one level per unit and "S+H" periods would grow without bound.
constexpr float kMaxDrive = 9.0f;
// ±48 dB of output gain.
constexpr float kMaxLog2OutputGain = 8.0f;
// Below this step the difference quotient loses its precision; the shaper
// itself is used instead.
constexpr float kMinStep = 1.0e-4f;

// Shaper inputs below this (−300 dB) are silence: products of two such
// values, as the differencing forms them, then stay clear of denormals.
constexpr float kSilentInput = 1.0e-15f;

F4 silence_below_threshold(F4 u) { return u & (abs(u) >= F4(kSilentInput)); }

// Clamp that also sends NaN to lo.
float clamp_finite(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

// (a2, a3, b0, b1): with a and b holding two frames each, the frame before
// each frame of b.
F4 previous_frames(F4 a, F4 b) {
#if MORVANE_VEC4_SSE2
    return F4(_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 3, 2)));
#else
    return F4(a[2], a[3], b[0], b[1]);
#endif
}

const F4 kSignBit(-0.0f);

// A non-negative magnitude with the sign of s.
F4 with_sign_of(F4 magnitude, F4 s) { return magnitude | (s & kSignBit); }

// Entries first and first + 1 of a per-frame table, each in both channels' lanes.
F4 frame_pair(const float* per_frame, int first) {
    const float a = per_frame[first], b = per_frame[first + 1];
    return F4(a, a, b, b);
}

// Silence for denormals, NaN and infinities, so that none is kept as state.
float clean_sample(float x) {
    const float a = std::fabs(x);
    return a >= kDenormalThreshold && a <= 3.0e38f ? x : 0.0f;
}

// A knee shaper: f(u) = u up to the knee k, then k + t/√(1 + (c·t)²) with
// t = |u| − k, approaching 1. F(u) = k·|u| − C + S/c² above the knee, with
// S = √(1 + (c·t)²).
struct KneeShaper {
    static constexpr bool kLevelDomain = false;
    float knee, slope, offset, inverse_slope_squared;

    struct Point {
        F4 u, m, t, s, f;   // input, min(|u|, k), excess over the knee, S, antiderivative
    };

    Point eval(F4 u) const {
        const F4 a = abs(u);
        const F4 t = max(a - F4(knee), F4(0.0f));
        const F4 ct = F4(slope) * t;
        const F4 s = sqrt(F4(1.0f) + ct * ct);
        const F4 above = F4(knee) * a - F4(offset) + F4(inverse_slope_squared) * s;
        return {u, min(a, F4(knee)), t, s, select(t > F4(0.0f), above, F4(0.5f) * u * u)};
    }
    static Point previous(const Point& last, const Point& cur) {
        return {previous_frames(last.u, cur.u), previous_frames(last.m, cur.m), previous_frames(last.t, cur.t),
                previous_frames(last.s, cur.s), previous_frames(last.f, cur.f)};
    }

    // The difference quotient as num / den. On one side of zero it is the
    // mean of |f| between the two magnitudes, written without the cancelling
    // difference F(u1) − F(u0), which would bury quiet or slow signals in
    // rounding noise: the linear part (m1² − m0²)/2 plus the part above the
    // knee (t1 − t0)·(k + (t0 + t1)/(S0 + S1)), over (m1 − m0) + (t1 − t0).
    void difference(const Point& p, const Point& c, F4& num, F4& den) const {
        const F4 step = c.u - p.u;
        // Opposite sides: the plain quotient; either both points are in the
        // linear part or the step spans at least the knee, so little cancels.
        num = c.f - p.f;
        den = step;

        const F4 same_side = p.u * c.u >= F4(0.0f);
        const F4 s_sum = p.s + c.s;
        const F4 dm = c.m - p.m, dt = c.t - p.t;
        const F4 area = F4(0.5f) * dm * (c.m + p.m) * s_sum + dt * (F4(knee) * s_sum + c.t + p.t);
        const F4 side = with_sign_of(F4(1.0f), c.u + p.u);
        num = select(same_side, area * side, num);
        den = select(same_side, (dm + dt) * s_sum, den);

        // Tiny step: f(u1) = sign·(m·S + t)/S.
        const F4 small = abs(step) < F4(kMinStep);
        num = select(small, with_sign_of(c.m * c.s + c.t, c.u), num);
        den = select(small, c.s, den);
    }
};

constexpr KneeShaper kSoftShaper{0.6f, 2.5f, 0.34f, 0.16f};
constexpr KneeShaper kHardShaper{0.95f, 20.0f, 0.45375f, 0.0025f};

// cos(π·v): the argument reduced to the nearest half period r in −½..½, then
// 1 − 4.934802 r² + 4.0447884 r⁴ − 1.2223177 r⁶, negated on odd periods.
F4 cos_pi(F4 v) {
    // Keeps the truncation exact and the period parity meaningful.
    v = clamp(v, F4(-4194304.0f), F4(4194304.0f));
    F4 n = trunc(v);
    F4 r = v - n;
    const F4 up = r > F4(0.5f), down = r < F4(-0.5f);
    r = r - (up & F4(1.0f)) + (down & F4(1.0f));
    n = n + (up & F4(1.0f)) - (down & F4(1.0f));
    const F4 half = n * F4(0.5f);
    const F4 odd = half != trunc(half);
    const F4 r2 = r * r;
    const F4 c = F4(1.0f) + r2 * (F4(-4.934802f) + r2 * (F4(4.0447884f) - F4(1.2223177f) * r2));
    return select(odd, -c, c);
}

// f(u) = sin(u), F(u) = −cos(u).
struct FoldShaper {
    static constexpr bool kLevelDomain = false;
    struct Point {
        F4 u, f, sine;
    };

    Point eval(F4 u) const {
        const F4 v = u * F4(static_cast<float>(1.0 / 3.14159265358979323846));
        return {u, -cos_pi(v), cos_pi(v - F4(0.5f))};
    }
    static Point previous(const Point& last, const Point& cur) {
        return {previous_frames(last.u, cur.u), previous_frames(last.f, cur.f), previous_frames(last.sine, cur.sine)};
    }
    void difference(const Point& p, const Point& c, F4& num, F4& den) const {
        const F4 step = c.u - p.u;
        const F4 small = abs(step) < F4(kMinStep);
        num = select(small, c.sine, c.f - p.f);
        den = select(small, F4(1.0f), step);
    }
};

// The staircase q(u) = sign(u)·floor(|u| + ½) with F(u) = H(H + 1)/2 + (H + 1)·K,
// H = floor(b), K = b − H, b = max(|u| − ½, 0).
struct CrushShaper {
    // Works on u = L·x and returns through the mean level count.
    static constexpr bool kLevelDomain = true;
    struct Point {
        F4 u, z, h, k, f;   // input, min(|u|, ½), H, K, antiderivative
    };

    Point eval(F4 u) const {
        const F4 a = abs(u);
        // Bounded so that the truncation stays exact.
        const F4 b = clamp(a - F4(0.5f), F4(0.0f), F4(4194304.0f));
        const F4 h = trunc(b);
        const F4 k = b - h;
        const F4 h1 = h + F4(1.0f);
        return {u, min(a, F4(0.5f)), h, k, F4(0.5f) * h * h1 + h1 * k};
    }
    static Point previous(const Point& last, const Point& cur) {
        return {previous_frames(last.u, cur.u), previous_frames(last.z, cur.z), previous_frames(last.h, cur.h),
                previous_frames(last.k, cur.k), previous_frames(last.f, cur.f)};
    }

    // On one side of zero: the treads climbed D = H1 − H0 as whole numbers
    // plus the fractional parts, over the distance measured the same way
    // (dead zone, whole steps, fractions), so that within one tread the
    // quotient is exactly its height and large antiderivatives never cancel.
    void difference(const Point& p, const Point& c, F4& num, F4& den) const {
        const F4 step = c.u - p.u;
        // Across zero the step is at least the width of the dead zone.
        num = c.f - p.f;
        den = step;

        const F4 same_side = p.u * c.u >= F4(0.0f);
        const F4 climbed = c.h - p.h, dk = c.k - p.k;
        const F4 area = climbed * (F4(0.5f) * (c.h + p.h + F4(1.0f)) + c.k) + (p.h + F4(1.0f)) * dk;
        const F4 side = with_sign_of(F4(1.0f), c.u + p.u);
        num = select(same_side, area * side, num);
        den = select(same_side, (c.z - p.z) + climbed + dk, den);

        // Tiny step: the staircase itself, H + 1 past the dead zone.
        const F4 small = abs(step) < F4(kMinStep);
        num = select(small, with_sign_of((c.h + F4(1.0f)) & (c.z >= F4(0.5f)), c.u), num);
        den = select(small, F4(1.0f), den);
    }
};

// Runs a shaper over the sub-block, two frames per vector. in_gain and
// out_gain hold 17 per-frame values, the first for the frame before the
// sub-block. A level-domain result is divided by the mean of the frame's and
// the previous frame's input gain. The output is held to bound.
template <class Shaper>
void shape_block(const Shaper& shared_shaper, float* block, const float* in_gain, const float* out_gain,
                 const float* previous_input, float bound) {
    // A local copy: stores into the block could otherwise alias its constants.
    const Shaper shaper = shared_shaper;
    const F4 x_before(0.0f, 0.0f, previous_input[0], previous_input[1]);
    typename Shaper::Point last = shaper.eval(silence_below_threshold(F4(in_gain[0]) * x_before));
    const F4 limit(bound);
    for (int i = 0; i < kSubBlockFrames / 2; ++i) {
        float* frames = block + 4 * i;
        const F4 x = flush_denormal(F4::load(frames));
        const F4 gain = frame_pair(in_gain, 2 * i + 1);
        const typename Shaper::Point cur = shaper.eval(silence_below_threshold(gain * x));
        F4 num, den;
        shaper.difference(Shaper::previous(last, cur), cur, num, den);
        if constexpr (Shaper::kLevelDomain) den = den * (F4(0.5f) * (gain + frame_pair(in_gain, 2 * i)));
        bound_signal(num / den * frame_pair(out_gain, 2 * i + 1), limit).store(frames);
        last = cur;
    }
}

// 17 values: index 0 the start, 1..16 the frames, linear, the last exactly on target.
void fill_ramp(float start, float target, float* out) {
    const float step = (target - start) * (1.0f / kSubBlockFrames);
    out[0] = start;
    for (int j = 1; j < kSubBlockFrames; ++j) out[j] = start + step * static_cast<float>(j);
    out[kSubBlockFrames] = target;
}

} // namespace

Distortion::Distortion(const ModValue* values)
    : drive_(values[static_cast<int>(ModDestination::DistortGain)]),
      output_gain_(values[static_cast<int>(ModDestination::DistortOutput)]) {
    set_sample_rate(48000.0f);
}

void Distortion::set_sample_rate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    log2_rate_ratio_ = clamp_finite(std::log2(rate / 40000.0f), -8.0f, 8.0f);
    reset();
}

void Distortion::reset() {
    previous_input_[0] = previous_input_[1] = 0.0f;
    held_[0] = held_[1] = 0.0f;
    hold_counter_ = 0.0f;
    input_gain_ = output_gain_memory_ = 1.0f;
    snap_gains_ = true;
}

void Distortion::set_mode(std::int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The antiderivative memory is rebuilt from the last input in the new
    // mode's domain; the input gain starts on the new mode's target.
    snap_gains_ = true;
    if (mode == SampleAndHold) {
        // Hold the last input instead of dropping to silence until the first crossing.
        held_[0] = previous_input_[0];
        held_[1] = previous_input_[1];
        hold_counter_ = 0.0f;
    }
}

float* Distortion::process(const float* sources, float* block) {
    if (mode_ < 0 || mode_ >= kModeCount) {
        previous_input_[0] = clean_sample(block[2 * kSubBlockFrames - 2]);
        previous_input_[1] = clean_sample(block[2 * kSubBlockFrames - 1]);
        return block;
    }

    const float drive = clamp_finite(drive_.evaluate(sources), 0.0f, kMaxDrive);
    // Levels and periods, not pitches: exact exponents, three per call.
    const float out_target =
        std::exp2(clamp_finite(output_gain_.evaluate(sources), -kMaxLog2OutputGain, kMaxLog2OutputGain));
    // "Crush" ramps its level count L = 2^(9 − d); the others the input gain 2^(d − 4).
    const float in_target = std::exp2(mode_ == Crush ? 9.0f - drive : drive - 4.0f);
    if (snap_gains_) {
        input_gain_ = in_target;
        output_gain_memory_ = out_target;
        snap_gains_ = false;
    }

    float in_gain[kSubBlockFrames + 1], out_gain[kSubBlockFrames + 1];
    fill_ramp(input_gain_, in_target, in_gain);
    fill_ramp(output_gain_memory_, out_target, out_gain);
    const float last_left = clean_sample(block[2 * kSubBlockFrames - 2]);
    const float last_right = clean_sample(block[2 * kSubBlockFrames - 1]);

    switch (mode_) {
    case Soft: shape_block(kSoftShaper, block, in_gain, out_gain, previous_input_, signal_bound); break;
    case Hard: shape_block(kHardShaper, block, in_gain, out_gain, previous_input_, signal_bound); break;
    case Fold: shape_block(FoldShaper{}, block, in_gain, out_gain, previous_input_, signal_bound); break;
    case Crush: shape_block(CrushShaper{}, block, in_gain, out_gain, previous_input_, signal_bound); break;
    default: process_sample_and_hold(block, out_gain, drive + log2_rate_ratio_); break;
    }

    previous_input_[0] = last_left;
    previous_input_[1] = last_right;
    input_gain_ = in_target;
    output_gain_memory_ = out_target;
    return block;
}

void Distortion::process_sample_and_hold(float* block, const float* out_gain, float log2_period) {
    // At least one frame: the output cannot take more than one new value per frame.
    const float period = std::fmax(1.0f, std::exp2(log2_period));
    float counter = hold_counter_;
    float previous[2] = {previous_input_[0], previous_input_[1]};
    for (int j = 0; j < kSubBlockFrames; ++j) {
        float* frame = block + 2 * j;
        counter = std::fmin(counter + 1.0f, period + 1.0f);
        const bool crossed = counter >= period;
        if (crossed) counter -= period;
        // The crossing lies `counter` frames (0..1) before this frame.
        const float since = counter;
        for (int ch = 0; ch < 2; ++ch) {
            const float x = clean_sample(frame[ch]);
            float y = held_[ch];
            if (crossed) {
                const float sampled = x + (previous[ch] - x) * since;
                // Averaged over the frame: the old value until the crossing, the new one after.
                y = held_[ch] + (sampled - held_[ch]) * since;
                held_[ch] = sampled;
            }
            previous[ch] = x;
            frame[ch] = bound_signal(y * out_gain[j + 1], signal_bound);
        }
    }
    hold_counter_ = counter;
    held_[0] = clean_sample(held_[0]);
    held_[1] = clean_sample(held_[1]);
}

} // namespace Morvane
