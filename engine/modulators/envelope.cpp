/*
 * Runs four envelopes side by side, one per lane. Triggers, releases and finished segments all go
 * through enter_stage, which sets a lane's rate and loads its segment as coefficients a, b, c and
 * d. evaluate then moves every position and computes all lanes with one formula, whatever stage
 * each is in. Setters store a setting for later segments, and those for times and sustain also
 * patch lanes already in the stage concerned.
 */
#include "engine/modulators/envelope.h"

#include <algorithm>
#include <cmath>

#include "engine/fast_math.h"

namespace Morvane {

namespace {

// A position this close to 1 counts as the end of the segment.
constexpr float kSegmentEnd = 0.9999999f;
// Below this sustain level the decay ends the note instead of holding silence.
constexpr float kSilentSustain = 0.0001f;
constexpr float kShortestTime = 0.00001f;

float rate_for_time(float seconds) {
    // std::max keeps its first argument for NaN.
    return 1.0f / std::max(kShortestTime, seconds);
}

float unit_clamp(float x) {
    if (!(x >= 0.0f)) return 0.0f;   // also NaN
    return std::min(x, 1.0f);
}

// Curve settings arrive as 0..1 and are used in 0.05..0.95, where q stays finite.
float mapped_curve(float x) { return 0.9f * unit_clamp(x) + 0.05f; }

} // namespace

Envelope4::Envelope4()
    // The amplitude envelope's defaults: 1 ms attack, 1 s decay, full sustain,
    // 4 ms release, straight curves.
    : attack_rate_(rate_for_time(0.001f)),
      decay_rate_(rate_for_time(1.0f)),
      release_rate_(rate_for_time(0.004f)),
      sustain_(1.0f),
      attack_shape_(make_shape(mapped_curve(0.5f))),
      fall_shape_(make_shape(1.0f - mapped_curve(0.5f))) {
    // Zeroed stages would read as kAttack, so the lanes must be put into idle here.
    reset();
}

Envelope4::Shape Envelope4::make_shape(float curve) {
    Shape s;
    s.linear = std::fabs(curve - 0.5f) <= 0.01f;
    if (!s.linear) {
        // Squaring the ratio makes curve the share of the segment covered at half time: 0.25 gives
        // ratio 3 and q = 9, and (3 - 1) / (9 - 1) = 0.25. Near 0.5, q - 1 approaches 0 and
        // load_segment would divide by it, hence the straight case.
        const float ratio = (1.0f - curve) / curve;
        const float q = ratio * ratio;
        s.q_minus_one = q - 1.0f;
        s.log2_q = std::log2(q);
    }
    return s;
}

void Envelope4::set_attack_time(float seconds) {
    attack_rate_ = rate_for_time(seconds);
    for (int i = 0; i < 4; ++i)
        if (stage_[i] == kAttack) rate_[i] = attack_rate_;
}

void Envelope4::set_decay_time(float seconds) {
    decay_rate_ = rate_for_time(seconds);
    for (int i = 0; i < 4; ++i)
        if (stage_[i] == kDecay) rate_[i] = decay_rate_;
}

void Envelope4::set_release_time(float seconds) {
    release_rate_ = rate_for_time(seconds);
    for (int i = 0; i < 4; ++i)
        if (stage_[i] == kRelease) rate_[i] = release_rate_;
}

void Envelope4::set_sustain(float level) {
    sustain_ = unit_clamp(level);
    // Reload the current segment in place: the position is kept.
    for (int i = 0; i < 4; ++i) {
        // Decay is entered from 1, so the reload may assume that start. The output steps at once:
        // halfway down a straight decay, moving sustain from 0.5 to 0 takes it from 0.75 to 0.5.
        if (stage_[i] == kDecay)
            load_segment(i, 1.0f, sustain_, fall_shape_);
        else if (stage_[i] == kSustain)
            load_constant(i, sustain_);
    }
}

void Envelope4::set_attack_curve(float x) { attack_shape_ = make_shape(mapped_curve(x)); }

// Mirrored so that a full fall has the setting's mapped level at half time: 0.75 maps to 0.725,
// the fall covers 0.275 by then, and 0.725 is left.
void Envelope4::set_decay_release_curve(float x) { fall_shape_ = make_shape(1.0f - mapped_curve(x)); }

void Envelope4::trigger(int lane) {
    if (!valid(lane)) return;
    // value() is read before enter_stage overwrites the coefficients it depends on. The attack
    // takes its full time even from a high start.
    enter_stage(lane, kAttack, value(lane));
}

void Envelope4::release(int lane) {
    if (!valid(lane) || stage_[lane] == kIdle) return;
    enter_stage(lane, kRelease, value(lane));
}

void Envelope4::reset() {
    for (int i = 0; i < 4; ++i) enter_stage(i, kIdle, 0.0f);
    output_ = F4(0.0f);
}

bool Envelope4::any_active() const {
    return std::any_of(stage_.begin(), stage_.end(), [](std::uint8_t s) { return s != kIdle; });
}

F4 Envelope4::evaluate(F4 rate_factor) {
    F4 t = F4::load(t_) + F4::load(rate_) * rate_factor;
    t.store(t_);
    // A lane advances at most one stage per call and its overshoot is dropped, so even an attack
    // shorter than a sub-block outputs its peak once. A 1 ms attack at 48 kHz moves by about 1/3
    // per call.
    if (any(t >= F4(kSegmentEnd))) {
        for (int i = 0; i < 4; ++i)
            if (t_[i] >= kSegmentEnd) advance_stage(i);
        t = F4::load(t_);
    }
    output_ = F4::load(c_) * t + F4::load(a_) * fast_exp2(F4::load(b_) * t) + F4::load(d_);
    return output_;
}

void Envelope4::advance_stage(int lane) {
    switch (stage_[lane]) {
    case kAttack: enter_stage(lane, kDecay, 1.0f); break;
    case kDecay: enter_stage(lane, sustain_ < kSilentSustain ? kIdle : kSustain, sustain_); break;
    case kRelease: enter_stage(lane, kIdle, 0.0f); break;
    default: t_[lane] = 0.0f; break;   // sustain and idle hold
    }
}

void Envelope4::enter_stage(int lane, Stage stage, float from) {
    stage_[lane] = stage;
    t_[lane] = 0.0f;
    switch (stage) {
    case kAttack:
        rate_[lane] = attack_rate_;
        load_segment(lane, from, 1.0f, attack_shape_);
        break;
    case kDecay:
        rate_[lane] = decay_rate_;
        load_segment(lane, from, sustain_, fall_shape_);
        break;
    case kSustain:
        rate_[lane] = 0.0f;
        load_constant(lane, sustain_);
        break;
    case kRelease:
        rate_[lane] = release_rate_;
        load_segment(lane, from, 0.0f, fall_shape_);
        break;
    case kIdle:
        rate_[lane] = 0.0f;
        load_constant(lane, 0.0f);
        break;
    }
}

void Envelope4::load_segment(int lane, float from, float to, const Shape& shape) {
    if (shape.linear) {
        a_[lane] = 0.0f;
        b_[lane] = 0.0f;
        c_[lane] = to - from;
        d_[lane] = from;
    } else {
        const float a = (to - from) / shape.q_minus_one;
        // At t = 0 the sum a + d is from, and at t = 1 a * q + d is to. From 0 to 1 with q = 9, a
        // is 0.125 and d is -0.125.
        a_[lane] = a;
        b_[lane] = shape.log2_q;
        c_[lane] = 0.0f;
        d_[lane] = from - a;
    }
}

void Envelope4::load_constant(int lane, float value) {
    a_[lane] = b_[lane] = c_[lane] = 0.0f;
    d_[lane] = value;
}

// The lane's value at its current position in its current segment.
float Envelope4::value(int lane) const {
    // Must stay the same formula as in evaluate, or retriggers and releases would jump.
    const float t = t_[lane];
    return c_[lane] * t + a_[lane] * fast_exp2(b_[lane] * t) + d_[lane];
}

} // namespace Morvane
