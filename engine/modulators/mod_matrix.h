#pragma once

#include <array>
#include <cstdint>

#include "engine/units.h"

namespace Morvane {

// Modulation sources, in engine source-array order.
enum class ModSlot : std::uint8_t {
    Mod1, Mod2, Mod3, Mod4,
    Xform1, Xform2, Xform3, Xform4,
    Velocity, Note, Pressure, Random, Alternate,
    MacroX, MacroY, PitchBend, ModWheel,
};
inline constexpr int kModSourceCount = 17;
inline constexpr std::uint8_t kNoSource = 255;

enum class ModDestination : std::uint8_t {
    Osc1XMod, Osc2XMod, Osc1Amp, Osc2Amp, OscPitch, OscPhase,
    Filter1Cutoff, Filter1Reso, Filter2Cutoff, Filter2Reso, FilterOffset, FilterBalance,
    Tune,
    Mod1Amp, Mod1Rate, Mod2Amp, Mod2Rate, Mod3Amp, Mod3Rate, Mod4Amp, Mod4Rate,
    ModXform1Amp, ModXform2Amp, ModXform3Amp, ModXform4Amp,
    ChorusDepth, ChorusMix, ReverbTime, ReverbMix,
    DelayFactor, DelayFeedback, DelayMix,
    DistortGain, DistortOutput,
    EqFreq1, EqGain1, EqFreq2, EqGain2,
    VoicePan, PhaserFreq, ChorusRate,
};
inline constexpr int kModDestinationCount = 41;
inline constexpr int kMaxEntriesPerDestination = 8;

// One routing of the matrix; amount is in the destination's display unit.
struct MatrixEntry {
    std::uint8_t source = kNoSource;
    std::uint8_t unit_flag = 0;
    float amount = 0.0f;

    bool operator==(const MatrixEntry&) const = default;
};

struct ModDestinationInfo {
    const char* name;
    // Pitch-like destinations take semitones, or cents when the entry's unit
    // flag is set; every other destination ignores entries with the flag set.
    bool pitch_units;
    float factor;   // display unit -> engine unit when not pitch_units
};

inline constexpr std::array<ModDestinationInfo, kModDestinationCount> kModDestinations{{
    {"Osc1 XMod", false, 0.01f},      {"Osc2 XMod", false, 0.01f},
    {"Osc1 Amp", false, 0.01f},       {"Osc2 Amp", false, 0.01f},
    {"Osc Pitch", true, 0.0f},        {"Osc Phase", false, 1.0f / 360.0f},
    {"Filter1 Cutoff", true, 0.0f},   {"Filter1 Reso", false, 0.01f},
    {"Filter2 Cutoff", true, 0.0f},   {"Filter2 Reso", false, 0.01f},
    {"Filter Offset", true, 0.0f},    {"Filter Balance", false, 0.01f},
    {"Tune", true, 0.0f},
    {"Mod1 Amp", false, 0.01f},       {"Mod1 Rate", false, 1.0f / 12.0f},
    {"Mod2 Amp", false, 0.01f},       {"Mod2 Rate", false, 1.0f / 12.0f},
    {"Mod3 Amp", false, 0.01f},       {"Mod3 Rate", false, 1.0f / 12.0f},
    {"Mod4 Amp", false, 0.01f},       {"Mod4 Rate", false, 1.0f / 12.0f},
    {"ModXform1 Amp", false, 0.01f},  {"ModXform2 Amp", false, 0.01f},
    {"ModXform3 Amp", false, 0.01f},  {"ModXform4 Amp", false, 0.01f},
    {"Chorus Depth", false, 1.0f / 12.0f}, {"Chorus Mix", false, 0.01f},
    {"Reverb Time", false, 1.0f / 12.0f},  {"Reverb Mix", false, 0.01f},
    {"Delay Factor", false, 1.0f / 12.0f}, {"Delay Feedback", false, 0.01f},
    {"Delay Mix", false, 0.01f},
    {"Distort Gain", false, 0.08f},   {"Distort Output", false, units::kDbToLog2Gain},
    {"EQ Freq 1", true, 0.0f},        {"EQ Gain 1", false, units::kDbToLog2Gain},
    {"EQ Freq 2", true, 0.0f},        {"EQ Gain 2", false, units::kDbToLog2Gain},
    {"Voice Pan", false, 0.01f},      {"Phaser Freq", true, 0.0f},
    {"Chorus Rate", false, 1.0f / 12.0f},
}};

// The engine-unit amount of an entry for destination d.
inline float engine_amount(int destination, const MatrixEntry& e) {
    const auto& info = kModDestinations[destination];
    if (info.pitch_units) return e.unit_flag ? e.amount * (1.0f / 1200.0f) : e.amount * (1.0f / 12.0f);
    return e.unit_flag ? 0.0f : e.amount * info.factor;
}

} // namespace Morvane
