/*
 * Fills a 2048-sample cycle from drawn points, from sixteen harmonic values or from a fixed
 * pseudo-random sequence. render_waveform dispatches on the source, and each renderer overwrites
 * the whole output array. Harmonic cycles are built by one of several synthesis types and then
 * scaled by their peak, whereas drawn points map directly from 0..1 to -1..1.
 */
#include "engine/oscillators/waveform_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Morvane {

namespace {

void render_points(std::span<const ShapePoint> points, WaveformSamples& out) {
    if (points.empty()) {
        out.fill(0.0f);
        return;
    }
    // The index only moves forward, so points must come in ascending x. Where several share an x,
    // the loop steps past them to the latest that still has a successor.
    std::size_t i = 0;
    for (int n = 0; n < kWaveformSamples; ++n) {
        const float x = static_cast<float>(n) / kWaveformSamples;
        while (i + 2 < points.size() && points[i + 1].x <= x) ++i;
        float y = points[i].y;
        if (i + 1 < points.size()) {
            const ShapePoint& a = points[i];
            const ShapePoint& b = points[i + 1];
            const float width = b.x - a.x;
            // Very narrow segments hold the left point's y instead of dividing by a width near
            // zero.
            const float slope = width < 0.001f ? 0.0f : (b.y - a.y) / width;
            y = a.y + (x - a.x) * slope;
        }
        out[n] = 2.0f * y - 1.0f;
    }
}

// The 32-point cycle of types 2 and 3: harmonic k (1..15) carries
// -0.5 * value_k rotated by e^(j*pi*k/32), the Nyquist bin value_16.
std::array<float, 32> short_cycle(const std::array<float, kHarmonicCount>& h) {
    std::array<float, 32> cycle{};
    for (int n = 0; n < 32; ++n) {
        double sum = h[15] * ((n & 1) ? -1.0 : 1.0);
        for (int k = 1; k <= 15; ++k) {
            // The first term shifts sampling by half a step: harmonic 1 alone at value 1 gives
            // -cos(pi/32), about -0.995, at n = 0.
            const double angle = std::numbers::pi * k / 32.0 + 2.0 * std::numbers::pi * k * n / 32.0;
            sum += 2.0 * (-0.5 * h[k - 1]) * std::cos(angle);
        }
        cycle[n] = static_cast<float>(sum);
    }
    return cycle;
}

void render_harmonics(std::int32_t type, const std::array<float, kHarmonicCount>& h, WaveformSamples& out) {
    switch (type) {
    case 0:
    case 1:
        for (int n = 0; n < kWaveformSamples; ++n) {
            double sum = 0.0;
            for (int k = 1; k <= kHarmonicCount; ++k) {
                const double a = type == 0 ? h[k - 1] / k : h[k - 1];
                if (a != 0.0) sum += a * std::sin(2.0 * std::numbers::pi * k * n / kWaveformSamples);
            }
            out[n] = static_cast<float>(sum);
        }
        break;
    case 2:
    case 3: {
        const auto cycle = short_cycle(h);
        for (int n = 0; n < kWaveformSamples; ++n) {
            // Each of the 32 points covers 64 samples. Type 3 holds it, type 2 interpolates: n =
            // 96 lies halfway between points 1 and 2, and the mask joins point 31 back to point 0.
            const int p = n / 64;
            if (type == 3) {
                out[n] = cycle[p];
            } else {
                const float t = static_cast<float>(n % 64) / 64.0f;
                out[n] = cycle[p] + (cycle[(p + 1) & 31] - cycle[p]) * t;
            }
        }
        break;
    }
    case 4:
        for (int n = 0; n < kWaveformSamples; ++n) {
            float sum = 0.0f;
            for (int k = 1; k <= kHarmonicCount; ++k) {
                // The integer remainder keeps the phase exact before division. Each partial falls
                // from +h/2 towards -h/2, then jumps back.
                const float phase = static_cast<float>((k * n) % kWaveformSamples) / kWaveformSamples;
                sum += -h[k - 1] * (phase - 0.5f);
            }
            out[n] = sum;
        }
        break;
    default:   // 5: square partials
        for (int n = 0; n < kWaveformSamples; ++n) {
            float sum = 0.0f;
            // The tested bit flips every 512/k samples, so for k = 1 the sign changes at n = 512,
            // 1024 and 1536.
            for (int k = 1; k <= kHarmonicCount; ++k) sum += ((2 * k * n) & 1024) ? -h[k - 1] : h[k - 1];
            out[n] = sum;
        }
        break;
    }
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    // The 0.01 floor caps the gain at 100 and keeps an all-zero cycle at zero instead of dividing
    // by zero.
    const float scale = 1.0f / std::max(0.01f, peak);
    for (float& s : out) s *= scale;
}

void render_random(WaveformSamples& out) {
    std::uint32_t u = 6346346u;
    for (int j = 0; j < kWaveformSamples; ++j) {
        // Scaling by 2^-31 maps the 32-bit state to 0..2 before centring; the multiplication
        // relies on unsigned wraparound.
        out[j] = static_cast<float>(u) * 0x1p-31f - 1.0f;
        u *= 48267u;
    }
}

} // namespace

void render_waveform(WaveSource source, std::int32_t harmonics_setting,
                     std::span<const ShapePoint> points,
                     const std::array<float, kHarmonicCount>& harmonics, WaveformSamples& out) {
    switch (source) {
    case WaveSource::DrawnPoints: render_points(points, out); break;
    case WaveSource::Harmonics: render_harmonics(harmonics_setting, harmonics, out); break;
    case WaveSource::RandomTable: render_random(out); break;
    }
}

} // namespace Morvane
