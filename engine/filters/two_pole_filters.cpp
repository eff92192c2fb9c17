#include "engine/filters/two_pole_filters.h"

#include "engine/denormal_guard.h"
#include "engine/filters/filter_saturation.h"

namespace Morvane {

namespace {

struct TwoPoleCoefficients : IntegratorCoefficients {
    F4 m;   // G - G^2: the loop gain through both stages

    explicit TwoPoleCoefficients(F4 cutoff) : IntegratorCoefficients(cutoff), m(G - G * G) {}
};


} // namespace

template <TwoPoleResponse kResponse>
TwoPoleFilter<kResponse>::TwoPoleFilter(float, F4 g) : ramp_(g) {}

template <TwoPoleResponse kResponse>
void TwoPoleFilter<kResponse>::reset(F4 g) {
    channels_[0] = Channel{};
    channels_[1] = Channel{};
    ramp_.reset(g);
}

template <TwoPoleResponse kResponse>
void TwoPoleFilter<kResponse>::process(StereoBlock4& block, F4 g_target, F4 resonance) {
    const F4 r = filter_resonance(resonance);
    // The notch's feedback turns negative below half resonance, widening it.
    const F4 k_scale = kResponse == TwoPoleResponse::Notch ? F4(3.98f) * r - F4(1.99f) : F4(2.4f) * r;
    const F4 one(1.0f);
    const F4 two(2.0f);

    // Every response solves y = N / (1 - m·k) with k = k_scale · S2(s2 + 0.08)
    // and S2(a) = 1/q(a) + c. Multiplying through by q leaves one division on
    // the path from one sample's state to the next (y = N·q / (q·(1 - m·k_scale·c)
    // - m·k_scale)); 1/q for k itself is computed beside it.
    const F4 c_term(kWideSaturationOffset);
    auto tick = [&](Channel& ch, F4 x, const TwoPoleCoefficients& c) {
        const F4 q = wide_saturation_denominator(ch.s2 + F4(0.08f));
        const F4 k = k_scale * (one / q + c_term);
        const F4 mk = c.m * k_scale;
        const F4 history = (c.G * ch.s1 + ch.s2) * c.l;
        F4 numerator;
        if constexpr (kResponse == TwoPoleResponse::SkLowpass) numerator = (c.G - c.m) * x + history;
        else if constexpr (kResponse == TwoPoleResponse::SkBandpass) numerator = c.m * x + history;
        else if constexpr (kResponse == TwoPoleResponse::SkHighpass) numerator = (one - c.G) * (one - c.G) * x + history;
        else numerator = x - two * c.m * x + history;
        const F4 y = numerator * q / (q * (one - mk * c_term) - mk);
        if constexpr (kResponse == TwoPoleResponse::SkBandpass) {
            const F4 h = (ch.s1 - (k * y + x) * c.g) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * y - ch.s2;
        } else if constexpr (kResponse == TwoPoleResponse::SkLowpass) {
            const F4 h = ((x - k * y) * c.g + ch.s1) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * y - ch.s2;
        } else if constexpr (kResponse == TwoPoleResponse::SkHighpass) {
            const F4 h = ((x - k * y) * c.g + ch.s1) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * (y - x) - ch.s2;
        } else {
            const F4 h = ((two * x - k * y) * c.g + ch.s1) * c.l;
            ch.s1 = two * h - ch.s1;
            ch.s2 = two * (y - x) - ch.s2;
        }
        ch.s1 = flush_denormal(ch.s1);
        ch.s2 = flush_denormal(ch.s2);
        return flush_denormal(y);
    };

    ramp_.begin(g_target);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const TwoPoleCoefficients c(ramp_.at(n));
        block.left[n] = tick(channels_[0], block.left[n], c);
        block.right[n] = tick(channels_[1], block.right[n], c);
    }
}

template class TwoPoleFilter<TwoPoleResponse::SkLowpass>;
template class TwoPoleFilter<TwoPoleResponse::SkBandpass>;
template class TwoPoleFilter<TwoPoleResponse::SkHighpass>;
template class TwoPoleFilter<TwoPoleResponse::Notch>;

} // namespace Morvane
