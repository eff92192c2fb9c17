#pragma once

#include <cmath>

// The unit conversions that the plug-in core, the engine, the tests and the
// benchmarks share. Pitches, cutoffs and rates travel in octaves against the
// pitch base: 2^(pitch_base + p) is cycles per sample, p = note / 12 (p = 0 is
// MIDI note 0, 5.75 octaves below A 440).
namespace Morvane::units {

inline float pitch_base(float sample_rate) { return std::log2(440.0f / sample_rate) - 5.75f; }

// A filter's cutoff exponent against the pitch base is log2(π f / rate):
// log2 Hz minus log2(440) − 5.75 − log2(π).
inline constexpr float kLog2HzToCutoff = 1.3798636f;
inline float log2_hz_to_cutoff(float log2_hz) { return log2_hz - kLog2HzToCutoff; }

// log2 of milliseconds to log2 of seconds: minus log2(1000).
inline constexpr float kLog2MillisecondsPerSecond = 9.965784f;
inline float log2_ms_to_log2_seconds(float log2_ms) { return log2_ms - kLog2MillisecondsPerSecond; }

// Decibels to a log2 gain: log2(10) / 20 per dB, so 6 dB is about 2x.
inline constexpr float kDbToLog2Gain = 0.16609640f;
inline float db_to_log2_gain(float db) { return db * kDbToLog2Gain; }

inline constexpr float kOctavesPerSemitone = 0.083333336f;
inline float semitones_to_octaves(float semitones) { return semitones * kOctavesPerSemitone; }

// The master volume's dB to a linear gain, with the product's own constant
// (0.11513 as written, not ln(10) / 20).
inline constexpr float kMasterDbToNaturalLog = 0.11513f;
inline float master_db_to_gain(float db) { return std::exp(db * kMasterDbToNaturalLog); }

} // namespace Morvane::units
