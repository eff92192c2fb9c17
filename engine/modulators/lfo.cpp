/*
 * Advances LFOs by one sub-block per call: six fixed shapes in four parallel lanes, and drawn
 * loops one value at a time. derive_lane turns a phase into running state, and step then advances
 * only the state of the chosen shape, except that the two random shapes share random_phase_. The
 * sine is a rotated pair whose magnitude shrinks slightly with each step until renormalise
 * restores it. Xlfo keeps a cursor into the shape's segments, so place or reshape must follow a
 * rebuild before the next step.
 */
#include "engine/modulators/lfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Morvane {

namespace {

F4 triangle(F4 phase) { return select(phase <= F4(1.0f), phase, F4(2.0f) - phase); }

// Four uniform values in [0, 1).
F4 random_unit(RandomStream& random) { return random.next_2_4() * F4(0.5f) - F4(1.0f); }

// Below this step the square's slope turns into a plain 1/0 pattern.
constexpr float kSlowSquare = 0.0001f;

} // namespace

float cycles_per_beat(std::int32_t rate_mode) {
    switch (rate_mode) {
    case 4: return 2.0f / 3.0f;
    case 5: return 1.5f;
    default: return 1.0f;
    }
}

void Lfo4::derive(F4 phase) {
    alignas(16) float p[4];
    phase.store(p);
    for (int lane = 0; lane < 4; ++lane) derive_lane(lane, p[lane]);
}

// The half-cycle offset puts phase 0 at the triangle's peak: tri_ becomes 1 and reads 1, while
// phase 0.25 gives 1.5 and reads 0.5. held_, value_ and slope_ are left alone, so a random shape
// restarts its timing but not its values.
void Lfo4::derive_lane(int lane, float phase) {
    const float p = phase - std::floor(phase);
    const float top = p + 0.5f;
    tri_.set_lane(lane, 2.0f * (top - std::floor(top)));
    const float angle = 2.0f * std::numbers::pi_v<float> * p;
    cos_.set_lane(lane, 0.5f * std::cos(angle));
    sin_.set_lane(lane, -0.5f * std::sin(angle));
    square_.set_lane(lane, 2.0f * p);
    // Has to match triangle(square_), or the first square step would measure a false slope.
    square_prev_.set_lane(lane, 2.0f * p <= 1.0f ? 2.0f * p : 2.0f - 2.0f * p);
    saw_.set_lane(lane, p);
    random_phase_.set_lane(lane, p);
}

void Lfo4::renormalise() {
    // The floor keeps the division finite when both parts are zero; such a pair stays zero.
    const F4 magnitude = sqrt(max(cos_ * cos_ + sin_ * sin_, F4(1e-12f)));
    const F4 gain = F4(0.5f) / magnitude;
    cos_ *= gain;
    sin_ *= gain;
}

F4 Lfo4::step(std::int32_t shape, F4 f, RandomStream& random) {
    const F4 one(1.0f), two(2.0f);
    switch (static_cast<LfoShape>(shape)) {
    case LfoShape::Triangle: {
        const F4 u = triangle(tri_);
        const F4 next = tri_ + two * f;
        tri_ = select(next >= two, next - two, next);
        return u;
    }
    case LfoShape::Sine: {
        const F4 u = F4(0.5f) + cos_;
        const F4 w = F4(2.0f * std::numbers::pi_v<float>) * f;
        // Short series for cos and sin of the step angle. They scale the squared magnitude by 1 -
        // 0.032w^4 + 0.02w^6, just under 1 up to kMaxStep, so the pair decays rather than grows.
        const F4 cw = one - F4(0.5f) * w * w;
        const F4 sw = w - F4(0.141f) * w * w * w;
        const F4 c = cos_ * cw + sin_ * sw;
        sin_ = sin_ * cw - cos_ * sw;
        cos_ = c;
        return u;
    }
    case LfoShape::Square: {
        const F4 next = square_ + two * f;
        square_ = select(next >= two, next - two, next);
        const F4 h = triangle(square_);
        // The triangle's slope, +-2f per step, as 1 (rising) or 0, with a
        // fraction in the sub-block where it turns.
        const F4 slope = clamp((h - square_prev_) * F4(0.25f) / max(f, F4(kSlowSquare)) + F4(0.5f), F4(0.0f), one);
        square_prev_ = h;
        const F4 slow = select(square_ <= one, one, F4(0.0f));
        // At f = 0 the triangle does not move and the slope would read 0.5, so slow rates take the
        // level from the half of the cycle instead.
        return select(f <= F4(kSlowSquare), slow, slope);
    }
    case LfoShape::Saw: {
        const F4 next = saw_ + f;
        saw_ = select(next >= one, next - one, next);
        return saw_;
    }
    case LfoShape::RandomStep: {
        const F4 next = random_phase_ + f;
        const F4 wrap = next >= one;
        random_phase_ = select(wrap, next - one, next);
        // Random numbers are drawn only when a lane wraps, and then for all four; the other lanes
        // discard theirs.
        if (!any(wrap)) return held_;
        const F4 r = random_unit(random);
        const F4 u = select(wrap, held_ + (r - held_) * (one - random_phase_ / f), held_);
        held_ = select(wrap, r, held_);
        return u;
    }
    case LfoShape::RandomSmooth: {
        const F4 next = random_phase_ + f;
        const F4 wrap = next >= one;
        random_phase_ = select(wrap, next - one, next);
        if (any(wrap)) {
            // The new ramp begins where the old one ended, so the output has no jump: value 0.2
            // with slope 0.5 reaches 0.7, and a draw of 0.4 sets the slope to -0.3.
            const F4 reached = value_ + slope_;
            const F4 r = random_unit(random);
            value_ = select(wrap, reached, value_);
            slope_ = select(wrap, r - reached, slope_);
        }
        return value_ + random_phase_ * slope_;
    }
    }
    return F4(0.0f);   // out-of-range shapes are silent
}

void Xlfo::place(const Shape& shape, float phase) {
    const float length = shape.length;
    // A negative or NaN phase, or a shape without length, starts at 0.
    phase_ = length > 0.0f && phase >= 0.0f ? std::fmod(phase, length) : 0.0f;
    cursor_ = shape.segments.empty() ? 0 : shape.find(phase_);
}

void Xlfo::reshape(const Shape& shape) {
    if (phase_ >= shape.length) phase_ = 0.0f;
    cursor_ = shape.segments.empty() ? 0 : shape.find(phase_);
}

float Xlfo::step(const Shape& shape, float step) {
    if (shape.segments.empty()) return 0.0f;
    const ShapeSegment& s = shape.segments[cursor_];
    const float y = s.value(std::min(phase_, s.x_end));
    phase_ += step;
    if (phase_ >= shape.length) {
        phase_ -= shape.length;
        // One subtraction covers the usual wrap; fmod handles steps longer than the loop. With
        // length 4, phase 3.5 and step 9, 12.5 becomes 8.5 and then 0.5.
        if (phase_ >= shape.length) phase_ = std::fmod(phase_, shape.length);
        cursor_ = shape.find(phase_);
    } else if (phase_ >= s.x_end) {
        cursor_ = shape.find(phase_);
    }
    return y;
}

} // namespace Morvane
