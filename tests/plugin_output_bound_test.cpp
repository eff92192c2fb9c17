/*
 * Renders sounds through the whole synth and checks the limit on its output from both sides.
 * Sounds built to be far too loud must peak at 16 or less, while ordinary ones, and a demo MIDI
 * file, must stay below it and match a stored fingerprint. Each case describes its sound as data,
 * render_extreme_sound turns that into samples, and peak_of and fingerprint judge them. The
 * fingerprints come from renders made without the bound, so they show that it changes nothing it
 * need not touch.
 */
#include <gtest/gtest.h>

#include "extreme_sound.h"
#include "midi_script.h"

namespace {

using namespace morvane_test;
namespace key = Morvane::key;
using D = Morvane::ModDestination;
using S = Morvane::ModSlot;

// Sixteen times full scale; 20 * log10(16) is about 24.1 dB. A single stage at +24 dB multiplies
// by about 15.85, just under this, which is why many of the loud cases stack a second gain, a
// matrix routing or a resonance on top.
constexpr float kBound = 16.0f;   // +24 dBFS

// One way for a sound to become too loud. Each entry is cut down to what its excess needs, so
// removing a value from one may leave a sound that no longer tests the bound.
struct LoudCase {
    // The route by which the level builds up, shown when the case fails; it is not a file path.
    const char* path;
    // The values set state keys, and a key + 1 addresses the second oscillator. The offsets are
    // added from the host's side, and the routings are matrix entries of destination, source and
    // amount, so {PhaserFreq, Mod1, -96} lets the envelope sweep the phaser down.
    ExtremeSound sound;
};

// What the output bound search (output_bound_search.cpp) found, each sound
// taken back to the parts its excess needs (the reverb's is made like the
// chorus's and the delay's). Before the bound every one of them passed 16.
const LoudCase kLoudSounds[] = {
    {"phaser at full feedback on a still oscillator",
     {.values = {{key::WaveRatio, 0}, {key::PhaserOn, 1}, {key::PhaserFeedback, 100}}, .performance = {.keys = {127}}}},
    {"phaser at full feedback swept down by the envelope",
     {.values = {{key::PhaserOn, 1}, {key::PhaserFeedback, 100}},
      .routings = {{D::PhaserFreq, S::Mod1, -96}},
      .performance = {.keys = {101}}}},
    {"phaser at full feedback at its top frequency on eight notes",
     {.values = {{key::PhaserOn, 1}, {key::PhaserFreq, 16000}, {key::PhaserFeedback, 100}},
      .performance = {.keys = {0, 11, 24, 0, 0, 38, 127, 0}}}},
    {"EQ band at +24 dB raised by the matrix",
     {.values = {{key::EqOn, 1}, {key::EqGain1, 24}}, .routings = {{D::EqGain1, S::Xform4, 24}},
      .performance = {.keys = {0}}}},
    {"narrow EQ band at +24 dB with the other band's host offset",
     {.values = {{key::EqOn, 1}, {key::EqQ2, 100}, {key::EqGain2, 24}}, .offsets = {{key::EqGain1, 48}},
      .performance = {.keys = {0}}}},
    {"distortion output at +24 dB raised by the matrix",
     {.values = {{key::DistortOn, 1}, {key::DistortOutput, 24}}, .routings = {{D::DistortOutput, S::Mod2, 24}},
      .performance = {.keys = {24, 123, 0, 127, 36}}}},
    {"distortion and EQ both at +24 dB",
     {.values = {{key::DistortOn, 1}, {key::DistortOutput, 24}, {key::EqOn, 1}, {key::EqGain1, 24}},
      .performance = {.keys = {0}}}},
    {"eight voices in unison, their level raised by velocity, pressure and the wheel",
     {.values = {{key::VoiceMode, 2}, {key::UnisonVoices, 7}, {key::UnisonDetune, 0}, {key::OscOn + 1, 1},
                 {key::OscAmp, 100}, {key::OscAmp + 1, 100}},
      .routings = {{D::Osc1Amp, S::Velocity, 100}, {D::Osc1Amp, S::Pressure, 100}, {D::Osc1Amp, S::ModWheel, 100},
                   {D::Osc2Amp, S::Velocity, 100}},
      .performance = {.keys = {24, 36, 48, 60, 72, 84, 96, 43}, .wheel = 1, .pressure = 1}}},
    {"eight voices through a full resonance at full volume",
     {.values = {{key::Filter1Q, 100}, {key::VoiceMode, 2}},
      .offsets = {{key::VoicePan, -200}, {key::MasterVolume, 24}},
      .performance = {.keys = {22, 37, 127, 24, 0, 60, 96}}}},
    {"oversampled hard distortion at full volume",
     {.values = {{key::Oversampling, 1}, {key::MasterVolume, 0}, {key::DistortOn, 1}, {key::DistortDrive, 100},
                 {key::DistortOutput, 24}},
      .performance = {.keys = {127, 127, 60}}}},
    {"phaser at no feedback on a distortion at +24 dB",
     {.values = {{key::DistortOn, 1}, {key::DistortDrive, 100}, {key::DistortOutput, 24}, {key::PhaserOn, 1}},
      .performance = {.keys = {60}}}},
    {"chorus on a distortion at +24 dB",
     {.values = {{key::MasterVolume, 0}, {key::DistortOn, 1}, {key::DistortOutput, 24}, {key::ChorusOn, 1},
                 {key::VoiceMode, 2}},
      .performance = {.keys = {81, 100}}}},
    {"reverb on a distortion at +24 dB",
     {.values = {{key::MasterVolume, 0}, {key::DistortOn, 1}, {key::DistortDrive, 100}, {key::DistortOutput, 24},
                 {key::ReverbOn, 1}, {key::ReverbMix, 30}},
      .performance = {.keys = {60}}}},
    {"delay on a distortion at +24 dB",
     {.values = {{key::MasterVolume, 0}, {key::DelayOn, 1}, {key::DistortOn, 1}, {key::DistortDrive, 100},
                 {key::DistortOutput, 24}},
      .performance = {.keys = {127, 115}}}},
};

// Only the peak is checked here. The bound has to change these sounds, so there is no earlier
// render they could be compared with.
TEST(OutputBound, LoudSoundsStayWithinTheBound) {
    for (const LoudCase& c : kLoudSounds) {
        SCOPED_TRACE(c.path);
        // Exactly 16 is allowed, since a limited sound may rest on the bound itself.
        EXPECT_LE(peak_of(render_extreme_sound(c.sound)), kBound);
    }
}

// A sound and its fingerprint belong together: a change to any value, key, velocity or length in
// the setup makes the stored number meaningless.
struct OrdinaryCase {
    // Only a label for the failure message.
    const char* sound;
    ExtremeSound setup;
    std::uint64_t fingerprint;   // of the render before the bound existed
};

// A C major chord over two octaves, used by five of the six sounds below, so changing a note
// invalidates five fingerprints. It must stay above the table, which copies it while the file's
// globals are initialised in order.
const std::vector<std::uint8_t> kChord{48, 55, 60, 64, 67};

// Sounds from plain to heavy that stay below the bound, with the fingerprints
// of their renders from before it: the bound leaves every sample of them as
// it was.
const OrdinaryCase kOrdinarySounds[] = {
    {"the initial sound", {.performance = {.keys = kChord, .velocity = 100}}, 11816497725893437033ull},
    {"eight voices, unison 7 on both oscillators, resonant ladder filters",
     {.values = {{key::VoiceMode, 2}, {key::UnisonVoices, 7}, {key::OscOn + 1, 1}, {key::Filter1Type, 1},
                 {key::Filter1Cutoff, 800}, {key::Filter1Q, 80}, {key::Filter2On, 1}, {key::Filter2Type, 1},
                 {key::Filter2Q, 60}},
      .performance = {.keys = kChord, .velocity = 100}},
     2537495934076183858ull},
    {"FM at full amount, bent and moved by the wheel",
     {.values = {{key::OscXModMode, 3}, {key::OscXMod, 100}, {key::VoiceMode, 2}},
      .routings = {{D::Osc1XMod, S::ModWheel, 100}, {D::OscPitch, S::PitchBend, 12}},
      .performance = {.keys = kChord, .bend = 1, .wheel = 1}},
     13316707616643108773ull},
    {"every effect on as it starts",
     {.values = {{key::VoiceMode, 2}, {key::DistortOn, 1}, {key::PhaserOn, 1}, {key::ChorusOn, 1}, {key::ReverbOn, 1},
                 {key::DelayOn, 1}, {key::EqOn, 1}},
      .performance = {.keys = kChord}},
     6194836388795878958ull},
    {"resonant phaser, long reverb and full delay feedback, oversampled",
     {.values = {{key::Oversampling, 1}, {key::PhaserOn, 1}, {key::PhaserFeedback, 90}, {key::ReverbOn, 1},
                 {key::ReverbTime, 20000}, {key::ReverbSize, 180}, {key::DelayOn, 1}, {key::DelayFeedback, 100},
                 {key::DelayColor, 800}},
      .performance = {.keys = {60, 64, 67}, .hold_seconds = 2, .tail_seconds = 2}},
     15967077600941397190ull},
    {"distortion modes driven hard into a boosted EQ",
     {.values = {{key::DistortOn, 1}, {key::DistortType, 2}, {key::DistortDrive, 100}, {key::DistortOutput, 6},
                 {key::EqOn, 1}, {key::Eq1Shape, 1}, {key::EqGain1, 12}, {key::ChorusOn, 1}, {key::ChorusTwoVoices, 1}},
      .performance = {.keys = kChord}},
     13344221842614811316ull},
};

// A failure here means that something altered the samples of a normal sound. That can be the
// bound, but also any other change to the engine's arithmetic, since the comparison has no
// tolerance.
TEST(OutputBound, OrdinarySoundsKeepEverySample) {
    for (const OrdinaryCase& c : kOrdinarySounds) {
        SCOPED_TRACE(c.sound);
        // Rendered once and used for both checks, so the peak and the fingerprint speak of the
        // same samples.
        const std::vector<float> out = render_extreme_sound(c.setup);
        // Strictly below, unlike the loud sounds: a peak of exactly 16 could be one that the bound
        // had cut.
        EXPECT_LT(peak_of(out), kBound);
        // One number stands for the whole render, so a mismatch tells that samples differ but not
        // which.
        EXPECT_EQ(fingerprint(out), c.fingerprint);
    }
}

// Plays a real piece of music in place of held keys, which takes the same check over many notes
// and changes of level.
TEST(OutputBound, TheDemoKeepsEverySample) {
    // The demo as scripts/main renders it, and with its phaser at the most
    // feedback that stays below the bound.
    struct Case {
        // Label for the failure message.
        const char* sound;
        // Settings laid over the initial sound. These cases use no routings or host offsets.
        std::vector<StateValue> values;
        std::uint64_t fingerprint;
    };
    // The first case has no values and so checks the demo with the initial sound. The phaser cases
    // keep the feedback at 100 and vary its frequency, then the master volume; the last puts a
    // band at +24 dB under full volume and still has to stay below 16.
    const Case cases[] = {
        {"the initial sound", {}, 13388072347812310545ull},
        {"phaser at 100 % feedback, 800 Hz", {{key::PhaserOn, 1}, {key::PhaserFeedback, 100}}, 16241458954539448273ull},
        {"phaser at 100 % feedback, 100 Hz",
         {{key::PhaserOn, 1}, {key::PhaserFeedback, 100}, {key::PhaserFreq, 100}},
         17344766182332723361ull},
        {"phaser at 100 % feedback, 100 Hz, at -2 dB",
         {{key::MasterVolume, -2}, {key::PhaserOn, 1}, {key::PhaserFeedback, 100}, {key::PhaserFreq, 100}},
         10708692156987788809ull},
        {"EQ at +24 dB, full volume",
         {{key::MasterVolume, 0}, {key::EqOn, 1}, {key::Eq1Shape, 1}, {key::EqFreq1, 200}, {key::EqGain1, 24}},
         14096032172851479669ull},
    };
    // Read once, as every case plays the same script. MORVANE_EXAMPLES must be a string literal,
    // because the compiler joins it to the file name.
    const auto demo = script_of(MORVANE_EXAMPLES "/demo.mid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        // Everything not named here keeps its default; the script is then set inside the
        // performance, so the cases differ in their values alone.
        ExtremeSound s{.values = c.values};
        s.performance.script = demo;
        const std::vector<float> out = render_extreme_sound(s);
        // The fingerprint shows an untouched render only together with this check, which
        // establishes that no sample reached the bound.
        EXPECT_LT(peak_of(out), kBound);
        EXPECT_EQ(fingerprint(out), c.fingerprint);
    }
}

} // namespace
