#pragma once

#include "engine/filters/filter_controls.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

enum class LadderResponse { MoLowpass, AcidLowpass, MoBandpass, MoHighpass };

// Four-pole zero-delay-feedback ladders: four trapezoidal integrators in a
// loop whose input is soft-clipped by saturation_gain. "Acid" raises the
// upper two poles by fixed frequencies, so it needs the sample rate.
// Four lanes, left and right filtered independently with the same cutoff.
template <LadderResponse kResponse>
class LadderFilter {
public:
    LadderFilter(float sample_rate, F4 g);

    void reset(F4 g);
    void set_sample_rate(float rate);
    void process(StereoBlock4& block, F4 g_target, F4 resonance);

private:
    struct Channel {
        F4 s1;
        F4 s2;
        F4 s3;
        F4 s4;
        F4 sigma_prev = F4(1.0f);   // the highpass's last saturation gain
    };

    Channel channels_[2];
    CutoffRamp ramp_;
    float a3_ = 0.0f;   // "Acid" stage offsets: 1000 and 4000 / sample_rate
    float a4_ = 0.0f;
};

using MoLowpass4 = LadderFilter<LadderResponse::MoLowpass>;
using AcidLowpass4 = LadderFilter<LadderResponse::AcidLowpass>;
using MoBandpass4 = LadderFilter<LadderResponse::MoBandpass>;
using MoHighpass4 = LadderFilter<LadderResponse::MoHighpass>;

extern template class LadderFilter<LadderResponse::MoLowpass>;
extern template class LadderFilter<LadderResponse::AcidLowpass>;
extern template class LadderFilter<LadderResponse::MoBandpass>;
extern template class LadderFilter<LadderResponse::MoHighpass>;

} // namespace Morvane
