#pragma once

#include <cstdint>

#include "engine/filters/comb_lines.h"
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
// The delay lines are borrowed from the filter slot; they must outlive the
// filter, and may move to other memory (and shorten) between two blocks.
class CombFilter {
public:
    CombFilter(float sample_rate, F4 g, CombLines& lines, CombPolarity polarity);

    void reset(F4 g);
    // Cuts the lines to this rate's length and clears them.
    void set_sample_rate(float rate);
    void process(StereoBlock4& block, F4 g_target, F4 resonance);

private:
    void clear();

    CombLines* lines_;
    std::uint32_t write_ = 0;
    F4 dc_[2];                   // 20 Hz lowpass of the feedback, per channel
    F4 omega_;                   // its coefficient, 2 pi 20 / sample_rate
    F4 sign_;
    CutoffRamp ramp_;
};

} // namespace Morvane
