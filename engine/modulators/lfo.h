#pragma once

#include <array>
#include <cstdint>

#include "engine/modulators/shape_segment.h"
#include "engine/random.h"
#include "engine/vec4.h"

namespace Morvane {

enum class LfoShape : std::int32_t { Triangle, Sine, Square, Saw, RandomStep, RandomSmooth };
inline constexpr int kLfoShapeCount = 6;
inline constexpr int kLfoRateModeCount = 6;   // "0.1 Hz", "1 Hz", "10 Hz", "1/4", "1/4.", "1/4T"
// Cycles per second at factor 1; the three note values are per BPM.
inline constexpr std::array<float, kLfoRateModeCount> kLfoRateModeHz{0.1f, 1.0f, 10.0f, 1.0f / 60.0f,
                                                                     1.0f / 90.0f, 1.0f / 40.0f};
inline bool tempo_synced(std::int32_t rate_mode) { return rate_mode >= 3 && rate_mode < kLfoRateModeCount; }
// Cycles per beat of a tempo-synced mode at factor 1.
float cycles_per_beat(std::int32_t rate_mode);

// A modulator slot's LFO settings. retrigger: restart at start_phase at every
// voice start; global: one phase for all voices, locked to the song position
// when tempo-synced and retriggered.
struct LfoSettings {
    std::int32_t shape = 0;
    std::int32_t rate_mode = 1;
    float start_phase = 0.0f;
    std::uint8_t retrigger = 1;
    std::uint8_t unipolar = 0;
    std::uint8_t global = 0;
};

// The running state of the six LFO shapes for four lanes (a global instance
// uses lane 0). Each shape keeps its own state, so switching shapes resumes
// the new one where it was.
class Lfo4 {
public:
    static constexpr float kMaxStep = 0.2f;   // cycles per sub-block

    Lfo4() { derive(F4(0.0f)); }

    // Sets every shape's state from a phase 0..1: phase 0 is the top of the
    // triangle, sine and square.
    void derive(F4 phase);
    void derive_lane(int lane, float phase);
    // One sub-block at f cycles per sub-block; returns the unipolar output
    // 0..1 (the sine and triangle from before the step). The random shapes
    // draw their new values from random.
    F4 step(std::int32_t shape, F4 f, RandomStream& random);
    // Puts the sine pair back on its circle; the rotation drifts slowly.
    void renormalise();

private:
    F4 tri_;              // 0..2, rising below 1
    F4 cos_, sin_;        // rotating pair of magnitude 0.5
    F4 square_, square_prev_;
    F4 saw_;
    F4 random_phase_, held_, value_, slope_;
};

// A drawn shape played as a loop in the shape's x units, for one global instance.
class Xlfo {
public:
    // Moves to phase (wrapped into the loop) on shape.
    void place(const Shape& shape, float phase);
    // Keeps the phase on a rebuilt shape; a phase past its end restarts at 0.
    void reshape(const Shape& shape);
    // The value at the current phase, then advances by step.
    float step(const Shape& shape, float step);
    float phase() const { return phase_; }

private:
    float phase_ = 0.0f;
    int cursor_ = 0;
};

} // namespace Morvane
