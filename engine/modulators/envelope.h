#pragma once

#include <array>
#include <cstdint>

#include "engine/vec4.h"

namespace Morvane {

// Attack-decay-sustain-release envelope for the four lanes of a voice group
// (the mono voice uses lane 0), evaluated once per 16-frame sub-block.
//
// Each stage is one segment from a start value to an end value, running its
// position t from 0 to 1 at the stage's rate. Curved segments are exact
// exponentials, a0 + (a1 - a0)(q^t - 1)/(q - 1), kept as C·t + A·2^(B·t) + D
// so that evaluating costs one multiply-add and one fast exponent per lane.
class Envelope4 {
public:
    enum Stage : std::uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kIdle = 4 };

    Envelope4();

    // Times in seconds, at least 0.00001. A lane in that stage continues from
    // its current position at the new rate.
    void set_attack_time(float seconds);
    void set_decay_time(float seconds);
    void set_release_time(float seconds);
    // Level 0..1; lanes in decay or sustain follow at once.
    void set_sustain(float level);
    // Curves 0..1 (0.5 straight); they shape the next segment a lane enters.
    void set_attack_curve(float x);
    void set_decay_release_curve(float x);

    // Starts the attack from the lane's current value, so a retrigger does not jump.
    void trigger(int lane);
    // Releases from the lane's current value; an idle lane stays idle.
    void release(int lane);
    void reset();

    // Advances every lane by one sub-block. rate_factor per lane is
    // 16 / sample_rate times the modulation factor: a segment of T seconds
    // lasts T × sample_rate / 16 sub-blocks at modulation factor 1.
    F4 evaluate(F4 rate_factor);

    Stage stage(int lane) const { return valid(lane) ? static_cast<Stage>(stage_[lane]) : kIdle; }
    bool finished(int lane) const { return stage(lane) == kIdle; }
    bool any_active() const;
    F4 output() const { return output_; }

private:
    // Curve setting of a segment, with what its coefficients need.
    struct Shape {
        bool linear = true;
        float q_minus_one = 0.0f;
        float log2_q = 0.0f;
    };
    static Shape make_shape(float curve);
    static bool valid(int lane) { return lane >= 0 && lane < 4; }

    void enter_stage(int lane, Stage stage, float from);
    void load_segment(int lane, float from, float to, const Shape& shape);
    void load_constant(int lane, float value);
    void advance_stage(int lane);
    float value(int lane) const;

    float attack_rate_, decay_rate_, release_rate_;
    float sustain_;
    Shape attack_shape_;
    Shape fall_shape_;   // decay and release: the mirrored decay/release curve

    // Per lane: stage, position and rate, and the current segment C·t + A·2^(B·t) + D.
    std::array<std::uint8_t, 4> stage_{};
    alignas(16) float t_[4] = {};
    alignas(16) float rate_[4] = {};
    alignas(16) float a_[4] = {};
    alignas(16) float b_[4] = {};
    alignas(16) float c_[4] = {};
    alignas(16) float d_[4] = {};
    F4 output_;
};

} // namespace Morvane
