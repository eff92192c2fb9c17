/*
 * Filters stereo blocks of four lanes through four one-pole stages in a feedback loop with a soft
 * clipper at its input. process ramps the cutoff, builds coefficients once per frame for both
 * channels and calls the tick of its response. Each tick first fixes the clipper gain sigma from
 * an estimate, which makes the loop linear in the output y, then solves for y directly and uses it
 * to update the states. Makeup gain is applied outside the loop.
 */
#include "engine/filters/ladder_filters.h"

#include "engine/denormal_guard.h"
#include "engine/filters/filter_saturation.h"

namespace Morvane {

namespace {

// Offsets the clipper for a little even-harmonic colour.
constexpr float kAsymmetry = 0.08f;

struct LadderCoefficients : IntegratorCoefficients {
    F4 G4;   // G^4: the loop gain through all four stages

    explicit LadderCoefficients(F4 cutoff) : IntegratorCoefficients(cutoff), G4((G * G) * (G * G)) {}
};

// "Acid": stages 1 and 2 at 0.8 g, stages 3 and 4 raised by fixed offsets.
struct AcidCoefficients {
    IntegratorCoefficients low;   // stages 1 and 2
    IntegratorCoefficients third;
    IntegratorCoefficients fourth;
    F4 gain;                      // G1 G2 G3 G4

    // Members initialise in declaration order, so gain must stay last: it reads G from the three
    // above it.
    AcidCoefficients(F4 g, F4 a3, F4 a4)
        : low(F4(0.8f) * g), third(F4(0.8f) * g + a3), fourth(F4(0.8f) * g + a4),
          gain(low.G * low.G * third.G * fourth.G) {}
};

template <class Channel>
inline void flush_states(Channel& ch) {
    ch.s1 = flush_denormal(ch.s1);
    ch.s2 = flush_denormal(ch.s2);
    ch.s3 = flush_denormal(ch.s3);
    ch.s4 = flush_denormal(ch.s4);
}

template <class Channel>
inline F4 tick_mo_lowpass(Channel& ch, F4 x, const LadderCoefficients& c, F4 k) {
    // s4 stands in for the output inside the clipper.
    const F4 sigma = saturation_gain(x - k * ch.s4 + F4(kAsymmetry));
    const F4 forward = c.G4 * sigma;
    const F4 history = (((c.G * ch.s1 + ch.s2) * c.G + ch.s3) * c.G + ch.s4) * c.l;
    // Solves y = forward * (x - k y) + history, where history is the stages' output for zero
    // input. Neither k nor forward is negative, so the divisor is at least 1: g = 1, k = 4.4 and
    // sigma near 0.97 give about 1.27.
    const F4 y = (forward * x + history) / (F4(1.0f) + k * forward);
    // With y known, the clipped input follows and stages 1 to 3 run forward to renew their states;
    // stage 4 needs no run, as its output is y.
    const F4 y1 = ((x - k * y) * sigma * c.g + ch.s1) * c.l;
    ch.s1 = F4(2.0f) * y1 - ch.s1;
    const F4 y2 = (c.g * y1 + ch.s2) * c.l;
    ch.s2 = F4(2.0f) * y2 - ch.s2;
    const F4 y3 = (c.g * y2 + ch.s3) * c.l;
    ch.s3 = F4(2.0f) * y3 - ch.s3;
    ch.s4 = F4(2.0f) * y - ch.s4;
    return y;
}

template <class Channel>
inline F4 tick_acid_lowpass(Channel& ch, F4 x, const AcidCoefficients& c, F4 k) {
    const F4 sigma = saturation_gain(x - k * ch.s4 + F4(kAsymmetry));
    // The chain's output for zero input.
    const F4 t1 = ch.s1 * c.low.l;
    // The stages differ in g and l, so the nested history of the other ticks does not fit and the
    // chain is run stage by stage.
    const F4 t2 = (c.low.g * t1 + ch.s2) * c.low.l;
    const F4 t3 = (c.third.g * t2 + ch.s3) * c.third.l;
    const F4 t4 = (c.fourth.g * t3 + ch.s4) * c.fourth.l;
    const F4 forward = c.gain * sigma;
    const F4 y = (forward * x + t4) / (F4(1.0f) + k * forward);
    const F4 y1 = ((x - k * y) * sigma * c.low.g + ch.s1) * c.low.l;
    ch.s1 = F4(2.0f) * y1 - ch.s1;
    const F4 y2 = (c.low.g * y1 + ch.s2) * c.low.l;
    ch.s2 = F4(2.0f) * y2 - ch.s2;
    const F4 y3 = (c.third.g * y2 + ch.s3) * c.third.l;
    ch.s3 = F4(2.0f) * y3 - ch.s3;
    ch.s4 = F4(2.0f) * y - ch.s4;
    return y;
}

// Lowpass, highpass, lowpass, highpass with positive feedback.
template <class Channel>
inline F4 tick_mo_bandpass(Channel& ch, F4 x, const LadderCoefficients& c, F4 k) {
    const F4 sigma = saturation_gain((ch.s3 - ch.s4) * k + x + F4(kAsymmetry));
    const F4 Gl = c.G * c.l;
    const F4 P = Gl * Gl * sigma;
    const F4 history = ((c.G * (c.l * ch.s1 - ch.s2) + ch.s3) * c.l - ch.s4) * c.l;
    // Positive feedback pulls the divisor below 1. G * l peaks at 1/4 for g = 1 and sigma stays
    // below 0.97, so even at k = 4.4 the divisor stays above 0.73.
    const F4 y = (x * P + history) / (F4(1.0f) - P * k);
    const F4 y1 = ((k * y + x) * sigma * c.g + ch.s1) * c.l;
    ch.s1 = F4(2.0f) * y1 - ch.s1;
    const F4 y2 = (y1 - ch.s2) * c.l;
    ch.s2 = F4(2.0f) * c.g * y2 + ch.s2;
    const F4 y3 = (c.g * y2 + ch.s3) * c.l;
    ch.s3 = F4(2.0f) * y3 - ch.s3;
    ch.s4 = F4(2.0f) * c.g * y + ch.s4;
    return y;
}

template <class Channel>
inline F4 tick_mo_highpass(Channel& ch, F4 x, const LadderCoefficients& c, F4 k) {
    // Clipper input estimated from the states and the previous gain.
    const F4 estimate = ((ch.s1 + ch.s2 + ch.s3 + ch.s4) * k + x) / (ch.sigma_prev * k + F4(1.0f));
    const F4 sigma = saturation_gain(estimate + F4(kAsymmetry));
    ch.sigma_prev = sigma;
    const F4 l2 = c.l * c.l;
    const F4 P = l2 * l2 * sigma;
    const F4 history = (((c.l * ch.s1 + ch.s2) * c.l + ch.s3) * c.l + ch.s4) * c.l;
    const F4 y = (x * P - history) / (P * k + F4(1.0f));
    const F4 y1 = ((x - k * y) * sigma - ch.s1) * c.l;
    ch.s1 = F4(2.0f) * c.g * y1 + ch.s1;
    const F4 y2 = (y1 - ch.s2) * c.l;
    ch.s2 = F4(2.0f) * c.g * y2 + ch.s2;
    ch.s3 = F4(2.0f) * c.g * (y2 - ch.s3) * c.l + ch.s3;
    ch.s4 = F4(2.0f) * c.g * y + ch.s4;
    return y;
}

} // namespace

template <LadderResponse kResponse>
LadderFilter<kResponse>::LadderFilter(float sample_rate, F4 g) : ramp_(g) {
    set_sample_rate(sample_rate);
}

template <LadderResponse kResponse>
void LadderFilter<kResponse>::reset(F4 g) {
    channels_[0] = Channel{};
    channels_[1] = Channel{};
    ramp_.reset(g);
}

template <LadderResponse kResponse>
void LadderFilter<kResponse>::set_sample_rate(float rate) {
    // Since g is pi * f / rate, these offsets amount to about 318 Hz and 1273 Hz at any rate; at
    // 48 kHz they are 0.0208 and 0.0833.
    a3_ = 1000.0f / rate;
    a4_ = 4000.0f / rate;
}

template <LadderResponse kResponse>
void LadderFilter<kResponse>::process(StereoBlock4& block, F4 g_target, F4 resonance) {
    // Four equal stages pass a quarter of the signal at the resonant frequency, so the loop
    // self-oscillates once k * sigma exceeds 4. Small signals have sigma near 0.97, which puts the
    // onset at a resonance of about 0.94.
    const F4 k = F4(4.4f) * filter_resonance(resonance);
    // Makes up for the level the feedback takes away in the passband.
    const F4 makeup = kResponse == LadderResponse::MoBandpass ? F4(2.0f) + k : F4(1.0f) + F4(0.5f) * k;

    ramp_.begin(g_target);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const F4 g = ramp_.at(n);
        F4 y[2];
        if constexpr (kResponse == LadderResponse::AcidLowpass) {
            const AcidCoefficients c(g, F4(a3_), F4(a4_));
            y[0] = tick_acid_lowpass(channels_[0], block.left[n], c, k);
            y[1] = tick_acid_lowpass(channels_[1], block.right[n], c, k);
        } else {
            const LadderCoefficients c(g);
            for (int ch = 0; ch < 2; ++ch) {
                const F4 x = ch == 0 ? block.left[n] : block.right[n];
                if constexpr (kResponse == LadderResponse::MoLowpass)
                    y[ch] = tick_mo_lowpass(channels_[ch], x, c, k);
                else if constexpr (kResponse == LadderResponse::MoBandpass)
                    y[ch] = tick_mo_bandpass(channels_[ch], x, c, k);
                else
                    y[ch] = tick_mo_highpass(channels_[ch], x, c, k);
            }
        }
        flush_states(channels_[0]);
        flush_states(channels_[1]);
        block.left[n] = flush_denormal(makeup * y[0]);
        block.right[n] = flush_denormal(makeup * y[1]);
    }
}

// The header declares these instantiations extern, so a new response needs a line both there and
// here or it will not link.
template class LadderFilter<LadderResponse::MoLowpass>;
template class LadderFilter<LadderResponse::AcidLowpass>;
template class LadderFilter<LadderResponse::MoBandpass>;
template class LadderFilter<LadderResponse::MoHighpass>;

} // namespace Morvane
