#pragma once

#include "engine/fast_math.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

// Filters take their cutoff as g = pi * f / sample_rate. Above pi (a cutoff at
// or beyond the sample rate) the integrators stop behaving, so g is capped
// there. Below the floor (0.015 Hz at 48 kHz) nothing is audible any more,
// and the products of g in the feedback paths would underflow.
inline constexpr float kFilterMaxG = 3.14159265f;
inline constexpr float kFilterMinG = 1e-6f;

// g for a rate exponent in octaves (pitch_base + cutoff exponent).
inline F4 filter_cutoff_g(F4 octaves) {
    // The fast exponent only holds inside -126..128; 2^2 is already above pi.
    return min(fast_exp2(clamp(octaves, F4(-120.0f), F4(2.0f))), F4(kFilterMaxG));
}

// Per-sample coefficients of a trapezoidal one-pole integrator at cutoff g:
// h = (g u + s) l, s <- 2h - s, with l = 1 / (1 + g) and G = g l.
struct IntegratorCoefficients {
    F4 g;
    F4 l;
    F4 G;

    explicit IntegratorCoefficients(F4 cutoff)
        : g(cutoff), l(F4(1.0f) / (F4(1.0f) + cutoff)), G(cutoff * l) {}
};

// Resonance per lane held to 0..1; amounts below 1e-6 (feedback under
// -120 dB) count as none, so feedback products stay clear of denormals.
inline F4 filter_resonance(F4 resonance) {
    const F4 r = clamp(resonance, F4(0.0f), F4(1.0f));
    return r & (r >= F4(1e-6f));
}

// Moves g linearly, one step per frame, from the value reached at the end of
// the previous block to the new target, so cutoff changes do not click.
// Out-of-range or NaN targets are held to kFilterMinG..kFilterMaxG.
class CutoffRamp {
public:
    explicit CutoffRamp(F4 g) : end_(limit(g)) {}

    void reset(F4 g) { end_ = limit(g); }
    void begin(F4 target) {
        start_ = end_;
        end_ = limit(target);
        step_ = (end_ - start_) * F4(1.0f / kSubBlockFrames);
    }
    // g at frame 0..15 of the block begun last; frame 15 reaches the target.
    F4 at(int frame) const { return start_ + step_ * F4(static_cast<float>(frame + 1)); }

private:
    static F4 limit(F4 g) { return clamp(g, F4(kFilterMinG), F4(kFilterMaxG)); }

    F4 start_;
    F4 step_;
    F4 end_;
};

} // namespace Morvane
