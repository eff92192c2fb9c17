#pragma once

#include <complex>
#include <functional>

#include "engine/filters/filter_type.h"

// The analog magnitude responses the editor's graphs show: the ten filter
// types of the synth and the bands of the equaliser. Frequencies are in Hz
// throughout, so s = j f with f in Hz.
namespace Morvane {

using FilterResponse = std::function<std::complex<double>(std::complex<double> s)>;

// The feedback k a filter type reaches at resonance r (0 ... 1).
double filter_feedback(int type, double resonance);

// H(s) of a filter type (0 ... 9) at cutoff g; an unknown type passes
// everything (H = 1).
FilterResponse filter_response(int type, double cutoff_hz, double resonance);

enum class EqBandShape { LowShelf, HighShelf, Peaking };

// f0 in Hz, the damping k, and G, the square root of the band's amplitude gain.
struct EqBand {
    EqBandShape shape;
    double f0;
    double damping_k;
    double gain_factor;
};

std::complex<double> eq_band_response(const EqBand& band, std::complex<double> s);

} // namespace Morvane
