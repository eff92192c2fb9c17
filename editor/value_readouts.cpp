/*
 * Turns control positions and values into the text shown for them. Each readout scales its input
 * to display units, passes possible zeros through plain() and formats with print() into the
 * caller's buffer. The returned view points into that buffer, so it lasts only until the buffer is
 * reused or destroyed.
 */
#include "editor/value_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "framework/params/parameter.h"

namespace Morvane::readout {

namespace {

// printf into the buffer, cut to its size; an exact -0 is written as 0.
std::string_view print(Buffer& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, so a cut text is limited to size
    // - 1, leaving out the terminator.
    return {out.data(), std::min(static_cast<std::size_t>(n), out.size() - 1)};
}

double plain(double v) { return v == 0.0 ? 0.0 : v; }

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr float kOctavesFrom20Hz = 10.103288f;   // 20 Hz ... 22000 Hz
constexpr float kOctavesAboveNote0 = 1.2905684f;   // from note 0 (8.18 Hz; 60 is middle C) up to 20 Hz

} // namespace

std::string_view parameter(Buffer& out, const qor::Parameter& p, float x) {
    const float v = p.min + (p.max - p.min) * std::clamp(x, 0.0f, 1.0f);
    return print(out, "%.*f %s", static_cast<int>(p.precision), plain(p.to_display(v)), p.unit);
}

std::string_view level(Buffer& out, float x) {
    // Keeps log10 away from zero; the smallest level given in decibels is 0.001, at -60 dB.
    if (x < 0.001f) return print(out, "%.1f%% (-oo dB)", plain(100.0 * x));
    return print(out, "%.1f%% (%.1f dB)", plain(100.0 * x), plain(20.0 * std::log10(x)));
}

std::string_view percent(Buffer& out, float x) { return print(out, "%.1f %%", plain(100.0 * x)); }

std::string_view frequency(Buffer& out, float x) {
    const float y = x * kOctavesFrom20Hz;
    const float f = 20.0f * std::exp2(y);
    const float n = 12.0f * (y + kOctavesAboveNote0);
    // Rounds to the nearest note, leaving the rest as -50 to 50 cents. At x = 0, n is about 15.49,
    // so e = 15 and c = 49: "20.0 Hz (D#0 +49 ct)".
    const int e = static_cast<int>(std::nearbyintf(n));
    const int c = static_cast<int>(std::nearbyintf((n - static_cast<float>(e)) * 100.0f));
    const char* name = kNoteNames[((e % 12) + 12) % 12];
    const int octave = e / 12 - 1;
    if (c == 0) return print(out, "%.1f Hz (%s%d)", plain(f), name, octave);
    return print(out, "%.1f Hz (%s%d %s%d ct)", plain(f), name, octave, c > 0 ? "+" : "", c);
}

std::string_view ratio(Buffer& out, float thousandths) {
    // 1500 thousandths is a ratio of 1.5 and reads "+7.02 st"; 1000 reads "0.00 st" without a
    // sign.
    const double s = 12.0 * std::log2(static_cast<double>(thousandths) * 0.001);
    return print(out, "%s%.2f st", s > 0.0 ? "+" : "", plain(s));
}

std::string_view drive(Buffer& out, int distortion_type, float x) {
    if (distortion_type == kCrush) return print(out, "%.1f bits", plain(10.0 - 8.0 * x));
    if (distortion_type == kSampleAndHold) {
        // 40 kHz down to 40 kHz / 256, an octave per eighth of the knob, with
        // the octave's fraction from the same cubic the engine uses.
        const float k = static_cast<float>(static_cast<int>(256.0f - 8.0f * x)) - 256.0f;
        // Adding 256 before the cast keeps the value positive, so truncation rounds down. For x =
        // 0.0625, k = -1 and r = 0.5, about 28305 Hz.
        const float r = -8.0f * x - k;
        const float e = std::exp2(k);
        const float rate = ((0.339f * r + 0.661f) * e * r + e) * 40000.0f;
        return print(out, "%.0f Hz", plain(rate));
    }
    // The other types run from -24 dB to +24 dB, with 0 dB at the middle.
    return print(out, "%.1f dB", plain(48.0 * x - 24.0));
}

} // namespace Morvane::readout
