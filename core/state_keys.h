/*
 * Numbers the sound's settings in one flat range. Settings that exist once take one key; those
 * kept per wave slot, oscillator, modulator or Xform take a run of four or two, and the next name
 * starts after the run. The numbers double as host parameter ids, so an existing one must not be
 * renumbered.
 */
#pragma once

#include <cstdint>

// Keys of the sound's settings. Every setting has a key below 192; a
// parameter's key is also its host parameter id. s = wave slot 0..3,
// o = oscillator 0..1, k = modulator or Xform 0..3 are added to the first key.
namespace Morvane::key {

// The highest key in use is ReverbDiffusion at 187, which leaves 188 to 191 free.
inline constexpr std::uint32_t kCount = 192;

inline constexpr std::uint32_t MacroX = 0, MacroY = 1;
// Runs of four: WavePhase for slot 2 is 14 + 2 = 16, and an index of 4 would reach WaveRatio.
inline constexpr std::uint32_t WaveWaveform = 2, WaveSource = 6, WaveHarmonics = 10, WavePhase = 14,
                               WaveRatio = 18, WaveFollowsPitch = 22, WaveFollowsPhase = 26;
inline constexpr std::uint32_t OscXMod = 30, OscXModMode = 32, OscAmp = 34, OscBypassFilters = 36,
                               NoiseHighpass = 38, NoiseLowpass = 40, NoiseColor = 42;
inline constexpr std::uint32_t Filter1On = 44, Filter1Type = 45, Filter1Cutoff = 46, Filter1Q = 47,
                               Filter2On = 48, Filter2Type = 49, Filter2Cutoff = 50, Filter2Q = 51,
                               FilterRouting = 52, FilterLink = 53, FilterOffset = 54, FilterBalance = 55;
inline constexpr std::uint32_t ModType = 56, ModAmp = 60, ModAttack = 64, ModDecay = 68, ModSustain = 72,
                               ModRelease = 76, ModAttackCurve = 80, ModDecayCurve = 84, ModRate = 88,
                               LfoRateMode = 92, LfoStartPhase = 96, LfoShape = 100, ModUnipolar = 104,
                               LfoGlobal = 108;
inline constexpr std::uint32_t XformSource = 112, XformAmplitude = 116;
inline constexpr std::uint32_t Glide = 120, Tune = 121, FixedNote = 122, FixedPitchOn = 123, BendRange = 124,
                               UnisonDetune = 125, UnisonStereo = 127, UnisonVoices = 128, VoiceMode = 129,
                               Oversampling = 130, MasterVolume = 131;
inline constexpr std::uint32_t LegacyHarmonicsSwitch = 132;   // read from versions below 4 only
inline constexpr std::uint32_t OscUnison = 136;
// DelayFactor to DelayMix must stay consecutive: one row of the editor's binding table covers all
// four from the first key.
inline constexpr std::uint32_t DelayOn = 138, DelayMode = 139, DelayTimeBase = 140, DelayFactor = 141,
                               DelayColor = 142, DelayFeedback = 143, DelayMix = 144;
inline constexpr std::uint32_t DistortOn = 145, DistortType = 146, DistortDrive = 147, DistortOutput = 148;
inline constexpr std::uint32_t EqOn = 149, Eq1Shape = 150, EqFreq1 = 151, EqQ1 = 152, EqGain1 = 153,
                               Eq2Shape = 154, EqFreq2 = 155, EqQ2 = 156, EqGain2 = 157;
// Runs of two, one per oscillator: OscOn for oscillator 1 is 161.
inline constexpr std::uint32_t WindowSync = 158, OscOn = 160;
inline constexpr std::uint32_t ReverbOn = 162, ReverbSize = 163, ReverbColor = 164, ReverbTime = 165,
                               ReverbMix = 166;
inline constexpr std::uint32_t ChorusOn = 167, ChorusShape = 168, ChorusDepth = 169, ChorusMix = 170;
// XformUnipolar is a run of four, 173 to 176, although VoicePan and EffectsOn beside it are single
// keys.
inline constexpr std::uint32_t VoicePan = 171, EffectsOn = 172, XformUnipolar = 173;
inline constexpr std::uint32_t PhaserOn = 177, PhaserPolarity = 178, PhaserFreq = 179, PhaserFeedback = 180;
// XformSmoothing takes 183 to 186.
inline constexpr std::uint32_t ChorusTwoVoices = 181, ChorusRate = 182, XformSmoothing = 183,
                               ReverbDiffusion = 187;

} // namespace Morvane::key
