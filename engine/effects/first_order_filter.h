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

// The largest gain of two sections in cascade over all frequencies. Each
// section's squared gain is (b0² + b1² + 2·b0·b1·c) / (1 + a1² + 2·a1·c) at
// c = cos ω, so the cascade's is a ratio of two quadratics in c: its maximum
// on −1..1 lies at an end or where the derivative's numerator, a quadratic,
// has a root.
inline double cascade_peak_gain(const FirstOrderCoefficients& p, const FirstOrderCoefficients& q) {
    struct Linear {
        double constant, slope;   // constant + slope·c
    };
    auto numerator = [](const FirstOrderCoefficients& s) {
        const double b0 = s.b0, b1 = s.b1;
        return Linear{b0 * b0 + b1 * b1, 2.0 * b0 * b1};
    };
    auto denominator = [](const FirstOrderCoefficients& s) {
        const double a1 = s.a1;
        return Linear{1.0 + a1 * a1, 2.0 * a1};
    };
    // A·c² + B·c + C over D·c² + E·c + F.
    const Linear n1 = numerator(p), n2 = numerator(q), d1 = denominator(p), d2 = denominator(q);
    const double A = n1.slope * n2.slope, B = n1.constant * n2.slope + n1.slope * n2.constant,
                 C = n1.constant * n2.constant;
    const double D = d1.slope * d2.slope, E = d1.constant * d2.slope + d1.slope * d2.constant,
                 F = d1.constant * d2.constant;
    auto squared_gain = [&](double c) {
        const double den = (D * c + E) * c + F;
        return den > 0.0 ? ((A * c + B) * c + C) / den : 0.0;
    };
    double peak = std::max(squared_gain(-1.0), squared_gain(1.0));
    // (A·E − B·D)·c² + 2·(A·F − C·D)·c + (B·F − C·E) = 0.
    const double qa = A * E - B * D, qb = 2.0 * (A * F - C * D), qc = B * F - C * E;
    auto consider = [&](double c) {
        if (c > -1.0 && c < 1.0) peak = std::max(peak, squared_gain(c));
    };
    if (qa == 0.0) {
        if (qb != 0.0) consider(-qc / qb);
    } else if (const double disc = qb * qb - 4.0 * qa * qc; disc >= 0.0) {
        const double root = std::sqrt(disc);
        consider((-qb + root) / (2.0 * qa));
        consider((-qb - root) / (2.0 * qa));
    }
    return std::sqrt(peak);
}

} // namespace Morvane
