#pragma once

#include <array>
#include <string_view>

namespace qor {
class Parameter;
}

// The texts the editor's tooltip shows while a value control moves. x is
// the control's normalised value 0 ... 1; numbers are fixed-point with "."
// and no thousands separators. Each text is written into a buffer of 64
// characters and cut to fit.
namespace Morvane::readout {

using Buffer = std::array<char, 64>;

// The parameter's display text at x and its unit: "50.0 %".
std::string_view parameter(Buffer& out, const qor::Parameter& p, float x);
// Percent and decibels: "50.0% (-6.0 dB)", "0.0% (-oo dB)".
std::string_view level(Buffer& out, float x);
// "37.5 %".
std::string_view percent(Buffer& out, float x);
// Hertz, note name and cents over 20 Hz ... 22 kHz: "663.3 Hz (E5 +11 ct)".
std::string_view frequency(Buffer& out, float x);
// A ratio in thousandths as semitones: "+12.00 st", "-12.00 st".
std::string_view ratio(Buffer& out, float thousandths);
// The distortion's drive by its type (key 146's values): bits for "Crush",
// the sample rate for "S+H", decibels for the others.
std::string_view drive(Buffer& out, int distortion_type, float x);

inline constexpr int kCrush = 3;
inline constexpr int kSampleAndHold = 4;

} // namespace Morvane::readout
