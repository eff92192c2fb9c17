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
    float range;    // the largest amount the editor sets, in the display unit
    const char* unit;   // the display unit the editor shows amounts in
};

// Pitch-like destinations in cents reach at most this many either way.
inline constexpr float kCentsRange = 200.0f;

inline constexpr std::array<ModDestinationInfo, kModDestinationCount> kModDestinations{{
    {"Osc1 XMod", false, 0.01f, 100, "%"},           {"Osc2 XMod", false, 0.01f, 100, "%"},
    {"Osc1 Amp", false, 0.01f, 100, "%"},            {"Osc2 Amp", false, 0.01f, 100, "%"},
    {"Osc Pitch", true, 0.0f, 48, "st"},              {"Osc Phase", false, 1.0f / 360.0f, 360, "deg"},
    {"Filter1 Cutoff", true, 0.0f, 96, "st"},         {"Filter1 Reso", false, 0.01f, 100, "%"},
    {"Filter2 Cutoff", true, 0.0f, 96, "st"},         {"Filter2 Reso", false, 0.01f, 100, "%"},
    {"Filter Offset", true, 0.0f, 72, "st"},          {"Filter Balance", false, 0.01f, 100, "%"},
    {"Tune", true, 0.0f, 48, "st"},                   {"Mod1 Amp", false, 0.01f, 100, "%"},
    {"Mod1 Rate", false, 1.0f / 12.0f, 96, "st"},     {"Mod2 Amp", false, 0.01f, 100, "%"},
    {"Mod2 Rate", false, 1.0f / 12.0f, 96, "st"},     {"Mod3 Amp", false, 0.01f, 100, "%"},
    {"Mod3 Rate", false, 1.0f / 12.0f, 96, "st"},     {"Mod4 Amp", false, 0.01f, 100, "%"},
    {"Mod4 Rate", false, 1.0f / 12.0f, 96, "st"},     {"ModXform1 Amp", false, 0.01f, 100, "%"},
    {"ModXform2 Amp", false, 0.01f, 100, "%"},       {"ModXform3 Amp", false, 0.01f, 100, "%"},
    {"ModXform4 Amp", false, 0.01f, 100, "%"},       {"Chorus Depth", false, 1.0f / 12.0f, 48, "st"},
    {"Chorus Mix", false, 0.01f, 100, "%"},          {"Reverb Time", false, 1.0f / 12.0f, 72, "st"},
    {"Reverb Mix", false, 0.01f, 100, "%"},          {"Delay Factor", false, 1.0f / 12.0f, 48, "st"},
    {"Delay Feedback", false, 0.01f, 100, "%"},      {"Delay Mix", false, 0.01f, 100, "%"},
    {"Distort Gain", false, 0.08f, 100, "%"},        {"Distort Output", false, units::kDbToLog2Gain, 24, "dB"},
    {"EQ Freq 1", true, 0.0f, 96, "st"},              {"EQ Gain 1", false, units::kDbToLog2Gain, 24, "dB"},
    {"EQ Freq 2", true, 0.0f, 96, "st"},              {"EQ Gain 2", false, units::kDbToLog2Gain, 24, "dB"},
    {"Voice Pan", false, 0.01f, 200, "%"},           {"Phaser Freq", true, 0.0f, 96, "st"},
    {"Chorus Rate", false, 1.0f / 12.0f, 36, "st"},
}};

// The engine-unit amount of an entry for destination d.
inline float engine_amount(int destination, const MatrixEntry& e) {
    const auto& info = kModDestinations[destination];
    if (info.pitch_units) return e.unit_flag ? e.amount * (1.0f / 1200.0f) : e.amount * (1.0f / 12.0f);
    return e.unit_flag ? 0.0f : e.amount * info.factor;
}

} // namespace Morvane
