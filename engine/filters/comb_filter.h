#pragma once

#include <cstdint>
#include <vector>

#include "engine/filters/filter_controls.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

enum class CombPolarity { Positive, Negative };

// Feedback comb tuned to the cutoff: the echo comes pi / g samples (one
// period of the cutoff frequency) after the input; the resonance is the
// soft-clipped feedback, with its DC taken out by a 20 Hz lowpass. "Comb-"
// inverts the delayed signal. Four lanes with their own delays, left and
// right filtered independently.
//
// The delay lines are allocated here and in set_sample_rate, never in process.
class CombFilter {
public:
    CombFilter(float sample_rate, F4 g, CombPolarity polarity);

    void reset(F4 g);
    // Resizes the lines to hold about 100 ms and clears them.
    void set_sample_rate(float rate);
    void process(StereoBlock4& block, F4 g_target, F4 resonance);

    // Frames per line at this rate: the next power of two >= rate / 10.
    static std::uint32_t line_frames(float sample_rate);

private:
    void clear();

    std::vector<float> lines_;   // left then right, each line_frames_ frames of four lanes
    std::uint32_t line_frames_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;
    F4 dc_[2];                   // 20 Hz lowpass of the feedback, per channel
    F4 omega_;                   // its coefficient, 2 pi 20 / sample_rate
    F4 sign_;
    CutoffRamp ramp_;
};

} // namespace Morvane
