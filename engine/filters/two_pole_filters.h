#pragma once

#include "engine/filters/filter_controls.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

enum class TwoPoleResponse { SkLowpass, SkBandpass, SkHighpass, Notch };

// Two-pole zero-delay-feedback filters: two trapezoidal integrators in a
// Sallen-Key loop whose feedback gain is softened by the wide saturation gain.
// Four lanes, left and right filtered independently with the same cutoff.
template <TwoPoleResponse kResponse>
class TwoPoleFilter {
public:
    TwoPoleFilter(float sample_rate, F4 g);

    void reset(F4 g);
    void set_sample_rate(float) {}
    void process(StereoBlock4& block, F4 g_target, F4 resonance);

private:
    struct Channel {
        F4 s1;
        F4 s2;
    };

    Channel channels_[2];
    CutoffRamp ramp_;
};

using SkLowpass2 = TwoPoleFilter<TwoPoleResponse::SkLowpass>;
using SkBandpass2 = TwoPoleFilter<TwoPoleResponse::SkBandpass>;
using SkHighpass2 = TwoPoleFilter<TwoPoleResponse::SkHighpass>;
using Notch2 = TwoPoleFilter<TwoPoleResponse::Notch>;

extern template class TwoPoleFilter<TwoPoleResponse::SkLowpass>;
extern template class TwoPoleFilter<TwoPoleResponse::SkBandpass>;
extern template class TwoPoleFilter<TwoPoleResponse::SkHighpass>;
extern template class TwoPoleFilter<TwoPoleResponse::Notch>;

} // namespace Morvane
