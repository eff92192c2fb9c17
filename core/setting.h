#pragma once

#include <cstdint>

namespace qor {
class Parameter;
}

namespace Morvane {

class Plugin;

// How a setting is kept in a state.
enum class Stored : std::uint8_t {
    Display,   // a parameter's display value
    Integer,   // a whole number; outside its range the whole load fails
    Flag,      // 0 or 1
    Number,    // a float, clamped to its range
};

// When collect_state writes a setting: the compact form of preset files leaves
// out what the sound does not use.
enum class Written : std::uint8_t {
    Always,
    FullForm,        // host projects only (and read only from them)
    WithNoiseWave,   // compact form: only when the oscillator's B wave is "Noise"
    WithAdsr,        // compact form: only when the modulator is an "ADSR"
    WithSource,      // only when the Xform reads a source
};

// What a load does when the key is missing (or not a number).
enum class Missing : std::uint8_t {
    Fallback,   // take the fallback value
    Keep,       // leave the setting as it is
};

// One row of the plug-in's settings table: a run of `count` keys from `key`,
// index i = key - first key (the wave slot, oscillator, modulator or Xform).
struct Setting {
    using ParameterOf = qor::Parameter& (*)(Plugin&, int i);
    using Get = float (*)(Plugin&, int i);
    using Set = void (*)(Plugin&, int i, float state_value);
    using Rule = void (*)(Plugin&, int i);
    using Accepts = bool (*)(int);
    using FallbackOf = float (*)(Plugin&, int i);

    std::uint32_t key;
    std::uint8_t count;
    Stored stored;
    Missing missing;
    Written written;
    float lo, hi;       // Integer: the valid range; Number: the clamp
    float fallback;     // the value of a missing key (Missing::Fallback)
    // Display rows: the parameter. Other rows (or a Display row stored
    // differently) read and write their field through get and set; set gets
    // a value already checked and clamped.
    ParameterOf parameter;
    Get get;
    Set set;
    // Pushes the setting into the engine (audio thread, or while it cannot
    // render); null for settings the engine has no form of.
    Rule apply;
    // The engine form depends on the sample rate: re-applied when it changes.
    bool rate_dependent = false;
    // The rule uses the parameter's value plus its modulation offset, so a
    // host's modulation is heard.
    bool follows_modulation = false;
    // A load queues the key for the audio thread when it has a rule, unless
    // another key of the same rule is queued instead.
    bool queued_on_load = true;
    // The key must be present (and a number) for this one to be read at all.
    std::uint32_t read_with = kNoKey;
    // Integers that are valid outside lo..hi too (a "none" value); null: the range.
    Accepts accepts = nullptr;
    // A fallback that depends on other settings; null: `fallback`.
    FallbackOf fallback_of = nullptr;
    // Invalid integers leave the setting as it is instead of failing the load.
    bool lenient = false;

    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
};

} // namespace Morvane
