#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "framework/host.h"
#include "framework/params/parameter.h"

// The numbers hosts hand over, turned into the core's values the same way by
// every adapter. A host may send anything a double holds: not-a-number and
// infinities are refused here, so they never reach a parameter or the engine.
namespace qor::adapter {

// A 0..1 amount (velocity, pressure) as a 7-bit MIDI value, rounded and held
// to 0..127; not-a-number gives 0.
inline std::uint8_t to_7bit(double unit) {
    if (!(unit > 0.0)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(unit, 1.0) * 127.0));
}

// A host's key number as a MIDI key held to 127; none for a negative key,
// which names no note (a wildcard).
inline std::optional<std::uint8_t> midi_key(std::int32_t key) {
    if (key < 0) return std::nullopt;
    return static_cast<std::uint8_t>(std::min<std::int32_t>(key, 127));
}

// ---- parameter values (internal domain) and normalised positions 0..1

inline double normalized_of(const Parameter& p) {
    return (static_cast<double>(p.get()) - p.min) / (static_cast<double>(p.max) - p.min);
}

// The internal value at a normalised position, the position held to 0..1.
inline float value_at(const Parameter& p, double normalized) {
    return static_cast<float>(p.min + (static_cast<double>(p.max) - p.min) * std::clamp(normalized, 0.0, 1.0));
}

// The normalised position of an internal value, held to 0..1 as VST3 hosts require.
inline double normalized_at(const Parameter& p, float internal) {
    return std::clamp((static_cast<double>(internal) - p.min) / (static_cast<double>(p.max) - p.min), 0.0, 1.0);
}

// Stores a host's value in p, held to its range. True when the value changed;
// a value that is not finite is ignored.
inline bool store_value(Parameter& p, double value) {
    if (!std::isfinite(value)) return false;
    const float before = p.get();
    p.set(static_cast<float>(std::clamp(value, static_cast<double>(p.min), static_cast<double>(p.max))));
    return p.get() != before;
}

// Stores a host's modulation offset in p. True when it changed; an offset
// that is not finite is ignored. Beyond the whole range an offset changes
// nothing more (value + mod is held to the range), so it is held there.
inline bool store_modulation(Parameter& p, double amount) {
    if (!std::isfinite(amount)) return false;
    const double span = static_cast<double>(p.max) - p.min;
    const auto m = static_cast<float>(std::clamp(amount, -span, span));
    if (m == p.get_mod()) return false;
    p.set_mod(m);
    return true;
}

// ---- transport

inline void set_tempo(TransportInfo& t, double beats_per_minute) {
    if (!std::isfinite(beats_per_minute) || std::abs(beats_per_minute) > 1e6) return;
    t.tempo_valid = true;
    t.tempo = static_cast<float>(beats_per_minute);
}

inline void set_beat_position(TransportInfo& t, double quarter_notes) {
    if (!std::isfinite(quarter_notes)) return;
    t.beats_valid = true;
    t.position_beats = quarter_notes;
}

} // namespace qor::adapter
