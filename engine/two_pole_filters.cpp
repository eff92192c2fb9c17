/*
 * Runs four lanes of stereo audio through a resonant two-pole filter whose response is chosen at
 * compile time. Each frame takes its coefficients from a cutoff ramp, solves the feedback loop in
 * closed form for the output, then updates the two integrator states of the channel. Left and
 * right share coefficients but keep separate states, which carry over between blocks until reset
 * clears them.
 */
#include "engine/two_pole_filters.h"

#include "engine/denormal_guard.h"
#include "engine/filter_saturation.h"

namespace Morvane {

namespace {

struct TwoPoleCoefficients : IntegratorCoefficients {
    F4 m;   // G - G^2: the loop gain through both stages

    // The base is initialised first, so G is ready when m is computed. m peaks at 0.25, where G is
    // 0.5.
    explicit TwoPoleCoefficients(F4 cutoff) : IntegratorCoefficients(cutoff), m(G - G * G) {}
};

// The state s2 stands in for the output when the feedback gain is saturated.
inline F4 feedback_gain(F4 k_scale, F4 s2) { return k_scale * wide_saturation_gain(s2 + F4(0.08f)); }

} // namespace

template <TwoPoleResponse kResponse>
TwoPoleFilter<kResponse>::TwoPoleFilter(float, F4 g) : ramp_(g) {}

template <TwoPoleResponse kResponse>
void TwoPoleFilter<kResponse>::reset(F4 g) {
    // Clearing the states and restarting the ramp at g keeps an earlier sound from leaking in and
    // the cutoff from gliding from its old value.
    channels_[0] = Channel{};
    channels_[1] = Channel{};
    ramp_.reset(g);
}

template <TwoPoleResponse kResponse>
void TwoPoleFilter<kResponse>::process(StereoBlock4& block, F4 g_target, F4 resonance) {
    // For the notch, r = 0.25 gives a scale of -0.995, r = 0.5 gives 0 and r = 1 gives 1.99.
    const F4 r = filter_resonance(resonance);
    // The notch's feedback turns negative below half resonance, widening it.
    const F4 k_scale = kResponse == TwoPoleResponse::Notch ? F4(3.98f) * r - F4(1.99f) : F4(2.4f) * r;
    const F4 one(1.0f);
    const F4 two(2.0f);

    auto tick = [&](Channel& ch, F4 x, const TwoPoleCoefficients& c) {
        // The gain uses the state from the previous frame, so the loop is linear within this one
        // and can be solved by a division instead of iteration.
        const F4 k = feedback_gain(k_scale, ch.s2);
        // The part of the output that comes from the stored states alone, before the new input is
        // added.
        const F4 history = (c.G * ch.s1 + ch.s2) * c.l;
        F4 y;
        if constexpr (kResponse == TwoPoleResponse::SkLowpass) {
            y = ((c.G - c.m) * x + history) / (one - c.m * k);
            const F4 h = ((x - k * y) * c.g + ch.s1) * c.l;
            // Trapezoidal update: the new state is twice the stage's output minus the old state. h
            // needs the old s1, so it is computed before this line.
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * y - ch.s2;
        } else if constexpr (kResponse == TwoPoleResponse::SkBandpass) {
            y = (c.m * x + history) / (one - c.m * k);
            const F4 h = (ch.s1 - (k * y + x) * c.g) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * y - ch.s2;
        } else if constexpr (kResponse == TwoPoleResponse::SkHighpass) {
            const F4 rest = one - c.G;
            y = (rest * rest * x + history) / (one - c.m * k);
            const F4 h = ((x - k * y) * c.g + ch.s1) * c.l;
            ch.s1 = two * h - ch.s1;
            // The input reaches the output directly in this response, so it is subtracted before
            // the second state is updated.
            ch.s2 = two * (y - x) - ch.s2;
        } else {
            y = (x - two * c.m * x + history) / (one - c.m * k);
            const F4 h = ((two * x - k * y) * c.g + ch.s1) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * (y - x) - ch.s2;
        }
        // Decaying states would otherwise sink into denormals, which are slow on many processors.
        ch.s1 = flush_denormal(ch.s1);
        ch.s2 = flush_denormal(ch.s2);
        return flush_denormal(y);
    };

    // The ramp must be given its target before at(n) is read for the block's frames.
    ramp_.begin(g_target);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const TwoPoleCoefficients c(ramp_.at(n));
        block.left[n] = tick(channels_[0], block.left[n], c);
        block.right[n] = tick(channels_[1], block.right[n], c);
    }
}

// The member bodies live in this source file, so a new response needs its own instantiation here
// or other files will fail to link.
template class TwoPoleFilter<TwoPoleResponse::SkLowpass>;
template class TwoPoleFilter<TwoPoleResponse::SkBandpass>;
template class TwoPoleFilter<TwoPoleResponse::SkHighpass>;
template class TwoPoleFilter<TwoPoleResponse::Notch>;

} // namespace Morvane
