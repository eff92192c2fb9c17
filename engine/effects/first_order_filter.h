#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Morvane {

// First-order sections used by the effects: y = b0·x + s, s ← b1·x − a1·y.
// Coefficients are designed in double precision, states run in float.
struct FirstOrderCoefficients {
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;

    // Bilinear one-pole highpass at f Hz. The corner is held below the
    // Nyquist frequency, where the tangent of the design runs to infinity
    // (a colour's corner can pass it at low rates).
    static FirstOrderCoefficients highpass(double f, double sample_rate) {
        const double t = std::tan(std::numbers::pi * std::min(f, 0.45 * sample_rate) / sample_rate);
        const double n = 1.0 / (1.0 + t);
        return {static_cast<float>(n), static_cast<float>(-n), static_cast<float>(n * (t - 1.0))};
    }

    // Matched one-pole lowpass at f Hz: its gain at the Nyquist frequency is
    // the analog one-pole's, so it does not close up towards the top.
    static FirstOrderCoefficients lowpass(double f, double sample_rate) {
        const double w = 2.0 * std::numbers::pi * f / sample_rate;
        const double p = std::exp(-w);
        const double m = 1.0 - p;
        const double r = std::sqrt((std::exp(-2.0 * w) + 1.0) /
                                   (std::numbers::pi * std::numbers::pi / (4.0 * w * w) + 1.0));
        const double b0 = (std::sqrt(2.0 * r * r - m * m) + m) * 0.5;
        return {static_cast<float>(b0), static_cast<float>(m - b0), static_cast<float>(-p)};
    }

    // One sample through a section whose state is s (float or F4).
    template <class T> T process(T x, T& s) const {
        const T y = T(b0) * x + s;
        s = T(b1) * x - T(a1) * y;
        return y;
    }
};

} // namespace Morvane
