/*
 * Computes the complex responses of the synth filters and the equaliser bands. filter_response()
 * turns a type and a resonance into a feedback amount and binds it with the cutoff to one of the
 * shape functions, most of which are built from one-pole lowpasses. The tables kFeedback and
 * kBinders are both indexed by the type number, so a new type needs an entry at the same place in
 * each. eq_band_response() stands apart and evaluates its band directly.
 */
#include "widgets/displays/filter_responses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Morvane {

namespace {

using Complex = std::complex<double>;

// Keeps self-oscillating settings finite.
constexpr double kUnity = 1.001;

// The kind selects how resonance maps to k in filter_feedback(), not the shape of the response.
enum class Feedback { TwoPole, FourPole, Notch, Comb };

constexpr Feedback kFeedback[kFilterTypeCount] = {
    Feedback::TwoPole,  Feedback::FourPole, Feedback::FourPole, Feedback::TwoPole, Feedback::FourPole,
    Feedback::TwoPole,  Feedback::FourPole, Feedback::Notch,    Feedback::Comb,    Feedback::Comb,
};

// The one-pole lowpass 1 / (1 + s / g).
Complex lowpass(Complex s, double g) { return 1.0 / (1.0 + s / g); }

// g and k are all a response needs; two doubles keep the callable small
// enough for std::function to hold it without allocating.
struct Tuning {
    double g;
    double k;
};

Complex sk_lowpass2(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    return l * l / (kUnity + t.k * (1.0 - l));
}

Complex mo_lowpass4(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    const Complex l4 = (l * l) * (l * l);
    // The factor 1 + k / 2 makes up part of the level the feedback takes from the passband: at k =
    // 3.99 the gain at 0 Hz is about 0.6 instead of 0.2.
    return (1.0 + t.k / 2.0) * l4 / (kUnity + t.k * l4);
}

Complex acid_lowpass4(Tuning t, Complex s) {
    // The poles are spread instead of equal: a cutoff of 1000 Hz puts two at 800 Hz and the others
    // at 1800 and 4800 Hz.
    const double g1 = 0.8 * t.g;
    const Complex l1 = lowpass(s, g1);
    const Complex q = l1 * l1 * lowpass(s, g1 + 1000.0) * lowpass(s, g1 + 4000.0);
    return (1.0 + t.k / 2.0) * q / (kUnity + t.k * q);
}

Complex sk_bandpass2(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    const Complex pl = (1.0 - l) * l;
    return pl / (kUnity - t.k * pl);
}

Complex mo_bandpass4(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    const Complex pl = (1.0 - l) * l;
    const Complex pl2 = pl * pl;
    return (1.0 + t.k / 2.0) * pl2 / (kUnity - t.k * pl2);
}

Complex sk_highpass2(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    const Complex p = 1.0 - l;
    return p * p / (kUnity - t.k * p * l);
}

Complex mo_highpass4(Tuning t, Complex s) {
    const Complex p = 1.0 - lowpass(s, t.g);
    const Complex p4 = (p * p) * (p * p);
    return (1.0 + t.k / 2.0) * p4 / (kUnity + t.k * p4);
}

Complex notch(Tuning t, Complex s) {
    const Complex l = lowpass(s, t.g);
    const Complex pl = (1.0 - l) * l;
    // At the cutoff pl is 1/2 and the numerator is zero. As k nears 2 the denominator almost
    // equals the numerator elsewhere, so more feedback makes the notch narrower.
    return (1.0 - 2.0 * pl) / (kUnity - t.k * pl);
}

// The delay of one period of g.
Complex comb_delay(Tuning t, Complex s) { return std::exp(-2.0 * std::numbers::pi * s / t.g); }

Complex comb_plus(Tuning t, Complex s) {
    const Complex d = comb_delay(t, s);
    // Equals 0.7 (1 + d) / (1 - k d), with peaks at the multiples of g. At k = 0.99 they reach
    // 140, above the limit the graph applies.
    return 0.7 * (1.0 + (1.0 + t.k) * d / (1.0 - t.k * d));
}

Complex comb_minus(Tuning t, Complex s) {
    const Complex d = comb_delay(t, s);
    // Equals 0.7 (1 - d) / (1 + k d), which is zero at 0 Hz and the multiples of g and peaks
    // halfway between them.
    return 0.7 * (1.0 - (1.0 + t.k) * d / (1.0 + t.k * d));
}

// Binds one shape to its tuning; the callable holds only the tuning.
template <Complex (*Shape)(Tuning, Complex)>
FilterResponse bind(Tuning tuning) {
    return [tuning](Complex s) { return Shape(tuning, s); };
}

using Binder = FilterResponse (*)(Tuning);
constexpr Binder kBinders[kFilterTypeCount] = {
    bind<sk_lowpass2>,  bind<mo_lowpass4>,  bind<acid_lowpass4>, bind<sk_bandpass2>, bind<mo_bandpass4>,
    bind<sk_highpass2>, bind<mo_highpass4>, bind<notch>,         bind<comb_plus>,    bind<comb_minus>,
};

} // namespace

double filter_feedback(int type, double resonance) {
    if (type < 0 || type >= kFilterTypeCount) return 0.0;
    const double r = resonance;
    // The ceilings keep the denominators above zero at the cutoff: 1.001 - k / 2 in sk_bandpass2
    // and 1.001 - k / 4 in mo_bandpass4. Two-pole types reach theirs at a resonance of about 0.83,
    // four-pole ones at about 0.91. The notch runs from -1.99 through 0 at one half to 1.99.
    switch (kFeedback[type]) {
    case Feedback::TwoPole: return std::min(1.99, 2.4 * r);
    case Feedback::FourPole: return std::min(3.99, 4.4 * r);
    case Feedback::Notch: return std::min(1.99, 3.98 * r - 1.99);
    case Feedback::Comb: return std::min(0.99, r);
    }
    return 0.0;
}

FilterResponse filter_response(int type, double cutoff_hz, double resonance) {
    if (type < 0 || type >= kFilterTypeCount) return [](Complex) { return Complex{1.0, 0.0}; };
    return kBinders[type](Tuning{cutoff_hz, filter_feedback(type, resonance)});
}

std::complex<double> eq_band_response(const EqBand& band, std::complex<double> s) {
    const Complex z = s / band.f0;
    const Complex z2 = z * z;
    const double k = band.damping_k;
    const double g = band.gain_factor;
    const double root = std::sqrt(g);
    // The full gain is G squared: G = 2 gives 4, about 12 dB, at 0 Hz for the low shelf, far above
    // f0 for the high shelf and at f0 for the peak. With G = 1 numerator and denominator are equal
    // and the band is flat. G must be above zero, as it is also a divisor.
    switch (band.shape) {
    case EqBandShape::LowShelf: return (g * g + k * g * root * z + g * z2) / (1.0 + k * root * z + g * z2);
    case EqBandShape::HighShelf: return (1.0 + k * root * z + g * z2) / (1.0 + (k / root) * z + z2 / g);
    case EqBandShape::Peaking: return (1.0 + k * g * z + z2) / (1.0 + (k / g) * z + z2);
    }
    return 1.0;
}

} // namespace Morvane
