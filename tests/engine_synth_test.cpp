// The engine as the plug-in core drives it: notes in, 16-frame blocks out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/synth.h"
#include "engine/oscillators/waveform_render.h"

namespace {

using Morvane::Synth;

// The by-value array lets callers list just the leading harmonics: an initialiser shorter than the
// array leaves the rest zero, so {0, 1} is the second harmonic alone.
Morvane::WaveformSamples harmonic_wave(std::array<float, Morvane::kHarmonicCount> h, int type = 1) {
    Morvane::WaveformSamples w{};
    Morvane::render_waveform(Morvane::WaveSource::Harmonics, type, {}, h, w);
    return w;
}

Morvane::WaveformSamples sine() { return harmonic_wave({1.0f}); }

// One straight fall from 1 to 0 across the cycle (curve 0.5 is a straight segment). The jump back
// up where the cycle repeats supplies the rich upper harmonics that the filter and aliasing tests
// need.
Morvane::WaveformSamples sawtooth() {
    const Morvane::ShapePoint points[] = {{0.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}};
    Morvane::WaveformSamples w{};
    Morvane::render_waveform(Morvane::WaveSource::DrawnPoints, 0, points, {}, w);
    return w;
}

// The two channels separated from the interleaved output. The peaks take a start frame so that a
// test can skip the note's onset; a start at or past the end gives 0, the same result as silence.
struct Stereo {
    std::vector<float> left, right;
    float peak_left(std::size_t from = 0) const { return peak(left, from); }
    float peak_right(std::size_t from = 0) const { return peak(right, from); }
    static float peak(const std::vector<float>& x, std::size_t from) {
        float p = 0.0f;
        for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
        return p;
    }
};

// Frequency from the interpolated upward zero crossings after `from`.
double frequency(const std::vector<float>& x, double rate, std::size_t from) {
    // -1 marks that no crossing has been found yet. The first crossing only opens the measurement,
    // so the count is of whole periods: crossings at 100, 209 and 318 give 2 periods over 218
    // frames, about 440.4 Hz at 48 kHz.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Linear interpolation between the two samples around zero. From -0.25 to 0.75 the
            // fraction is -0.25 / -1.0 = 0.25, a quarter of a frame after i - 1. The divisor can't
            // be zero, because the earlier sample is strictly negative and the later one is not.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]);
            if (first < 0.0) first = t;
            else ++crossings;
            last = t;
        }
    }
    // With fewer than two crossings the result is 0. cents() turns that into minus infinity, so a
    // silent render fails the pitch checks instead of slipping through them.
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// Signed distance with 1200 to the octave: 441 Hz against 440 Hz is about +3.9.
double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// One sine oscillator through no filter, a fast ADSR at full sustain.
std::unique_ptr<Synth> sine_engine(std::int64_t rate) {
    // The baseline patch of the engine tests: a full-velocity-independent sine whose peak is
    // expected at 1.0, so gains can be read straight off the output. Tests change single settings
    // on top of it, and many call reset() again before their first note.
    auto synth = std::make_unique<Synth>();
    synth->set_sample_rate(rate);
    for (int s = 0; s < 4; ++s) {
        synth->set_waveform(s, sine(), false);
        synth->set_wave_phase(s, 0.0f, true);
    }
    synth->set_osc_enabled(0, true);
    synth->set_osc_enabled(1, false);
    synth->set_osc_level(0, 1.0f);
    synth->set_osc_level(1, 1.0f);
    for (int f = 0; f < 2; ++f) synth->set_filter_type(f, 255);
    synth->set_filter_routing(0);
    synth->set_unison(1, 0.0f, 0.0f, 0);
    synth->set_mod_type(0, 0);
    synth->set_mod_amount(0, 1.0f);
    synth->set_envelope_attack(0, 0.0f);
    synth->set_envelope_decay(0, 0.0f);
    synth->set_envelope_sustain(0, 1.0f);
    synth->set_envelope_release(0, 0.0f);
    // Mode 2 plays the polyphonic voices; modes 0 and 1 play the mono voice instead.
    synth->set_voice_mode(2);
    synth->reset();
    return synth;
}

// Appends `blocks` sub-blocks of the engine's output.
void render_into(Synth& synth, Stereo& s, int blocks) {
    // Two floats per frame, left then right.
    float out[2 * Synth::kBlockFrames];
    for (int b = 0; b < blocks; ++b) {
        // Announces a host block of exactly one sub-block. A smoothed setting such as the tune
        // then reaches its target within that sub-block, rather than being spread over several.
        synth.begin_block(Synth::kBlockFrames, 120.0f, -1.0f);
        synth.render_block(out);
        for (int n = 0; n < Synth::kBlockFrames; ++n) {
            s.left.push_back(out[2 * n]);
            s.right.push_back(out[2 * n + 1]);
        }
    }
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { configure(48000); }

    // Replaces the engine outright, so a loop that calls this first carries no notes or settings
    // from one case to the next. Pointers and references taken from the old engine dangle
    // afterwards.
    void configure(std::int64_t rate) { synth = sine_engine(rate); }

    Stereo render(int blocks) {
        Stereo s;
        render_into(*synth, s, blocks);
        return s;
    }

    std::unique_ptr<Synth> synth;
};

TEST_F(EngineTest, SampleRateSetsPitchBaseAndOversamplingIndex) {
    // 87999 and 88000 pin the exact boundary between index 0 and index 1.
    struct Case { std::int64_t rate; std::uint32_t os; };
    for (Case c : {Case{44100, 0}, Case{87999, 0}, Case{88000, 1}, Case{96000, 1}, Case{176000, 2}, Case{192000, 2}}) {
        SCOPED_TRACE(c.rate);
        synth->set_sample_rate(c.rate);
        EXPECT_EQ(synth->oversampling_index(), c.os);
        // Pitch is counted in octaves, and 5.75 is 69 / 12, the place of key 69. Adding key / 12
        // to the base therefore gives log2 of cycles per frame: for key 69 the two cancel and
        // leave log2(440 / rate).
        EXPECT_NEAR(synth->pitch_base(), std::log2(440.0 / static_cast<double>(c.rate)) - 5.75, 1e-5);
    }
}

// Every note carries a random detune of at most 2.4 cents.
TEST_F(EngineTest, PitchFollowsKeyFixedPitchBendAndTune) {
    // The note, the bend range and the tune are all in octaves, hence the divisions by 12. A bend
    // of 1 over a range of 2/12 gives 440 x 2^(1/6) = 493.88 Hz. The fixed-pitch case plays key 90
    // but expects the 220 Hz of key 57, so the key must be ignored.
    struct Case {
        const char* name;
        std::int64_t rate;
        std::uint8_t key;
        bool fixed;
        float fixed_note;
        float bend, bend_range, tune;   // tune in octaves
        double hz;
    };
    const Case cases[] = {
        {"A4", 48000, 69, false, 0, 0, 0, 0, 440.0},
        {"A4 at 44.1 kHz", 44100, 69, false, 0, 0, 0, 0, 440.0},
        {"A4 at 96 kHz", 96000, 69, false, 0, 0, 0, 0, 440.0},
        {"C4", 48000, 60, false, 0, 0, 0, 0, 261.6256},
        {"fixed A3", 48000, 90, true, 57.0f / 12.0f, 0, 0, 0, 220.0},
        {"bend up two semitones", 48000, 69, false, 0, 1.0f, 2.0f / 12.0f, 0, 493.8833},
        {"bend down an octave", 48000, 69, false, 0, -1.0f, 1.0f, 0, 220.0},
        {"tune +12", 48000, 69, false, 0, 0, 0, 1.0f, 880.0},
        {"tune -7", 48000, 69, false, 0, 0, 0, -7.0f / 12.0f, 293.6648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.rate);
        synth->set_fixed_pitch(c.fixed, c.fixed_note);
        synth->set_bend_range(c.bend_range);
        synth->set_tune(c.tune);
        synth->set_pitch_bend(c.bend);
        synth->reset();
        render(200);   // let the bend smoother settle
        synth->note_on(c.key, 100);
        // Half a second of sound at any rate: 48000 / 16 / 2 is 1500 blocks, or 24000 frames. The
        // measurement then skips the first 256 frames.
        const Stereo out = render(static_cast<int>(c.rate / 16 / 2));
        const double f = frequency(out.left, static_cast<double>(c.rate), 256);
        // The limit sits just above the 2.4 cents of random detune, so it leaves only 0.1 cent for
        // measuring error.
        EXPECT_LE(std::fabs(cents(f, c.hz)), 2.5) << f << " Hz";
    }
}

TEST_F(EngineTest, UnisonPairSplitsLeftAndRightAtFullStereo) {
    synth->set_unison(2, 0.2f, 1.0f, 0x0001);   // 20 cents, oscillator 1 only
    synth->note_on(69, 100);
    // Two layers 20 cents apart at 440 Hz beat about 5.1 times a second. 600 blocks last 0.2 s,
    // just long enough for one whole beat; a much shorter render could miss the moment when the
    // narrow pair adds up.
    const Stereo wide = render(600);
    // Each side holds one layer at 0.758 x (1 + 0.705 - 0.295).
    EXPECT_NEAR(wide.peak_left(64), 0.758f * 1.41f, 0.01f);
    EXPECT_NEAR(wide.peak_right(64), 0.758f * 1.41f, 0.01f);

    configure(48000);
    synth->set_unison(2, 0.2f, 0.0f, 0x0001);
    synth->note_on(69, 100);
    const Stereo narrow = render(600);
    // Compares every sample exactly, so even a rounding difference between the channels fails.
    EXPECT_EQ(narrow.left, narrow.right);
    EXPECT_GT(narrow.peak_left(64), 1.2f);   // the two detuned layers meet in phase now and then
}

TEST_F(EngineTest, UnisonSwitchOffPlaysOneCentredLayer) {
    // The low bit of the mask is oscillator 1 and bit 8 is oscillator 2. Only oscillator 1 sounds
    // here, so the seven layers must not show: one layer, equal on both sides, at the plain peak
    // of 1.
    synth->set_unison(7, 0.4f, 1.0f, 0x0100);   // switch on for oscillator 2 only
    synth->note_on(69, 100);
    const Stereo out = render(100);
    EXPECT_EQ(out.left, out.right);
    EXPECT_NEAR(out.peak_left(64), 1.0f, 0.01f);
}

// Oscillator 1 with waveform A = sine and B = second harmonic, both from phase 0.
TEST_F(EngineTest, CrossModulationModes) {
    // Renders 640 frames on a fresh engine. Because pitch and starting phase are the same in every
    // call, the renders can be compared sample by sample; a slight difference in pitch would make
    // them drift apart.
    auto play = [&](std::int32_t mode, float amount, const Morvane::WaveformSamples& a,
                    const Morvane::WaveformSamples& b) {
        configure(48000);
        synth->set_xmod_mode(0, mode);
        synth->set_waveform(0, a, false);
        synth->set_waveform(1, b, false);
        synth->set_osc_xmod(0, amount);
        synth->set_fixed_pitch(true, 57.0f / 12.0f);   // no random detune between the renders
        synth->reset();
        synth->note_on(57, 127);
        return render(40).left;
    };
    const auto a = sine();
    const auto b = harmonic_wave({0.0f, 1.0f});
    // With the same wave in both slots and an amount of 0, the output is that wave alone. These
    // two renders are the references for the other modes.
    const auto only_a = play(0, 0.0f, a, a);
    const auto only_b = play(0, 0.0f, b, b);
    const auto mix_full = play(0, 1.0f, a, b);
    const auto ring_full = play(1, 1.0f, a, b);
    const auto ring_none = play(1, 0.0f, a, b);
    const auto pm_none = play(2, 0.0f, a, b);
    const auto pm_half = play(2, 0.5f, a, b);
    // The amount ramps in over the first block; compare from the second.
    for (std::size_t i = 16; i < only_a.size(); ++i) {
        // At full amount mode 0 has replaced A by B and mode 1 gives the product of the two. At
        // amount 0, modes 1 and 2 must leave A as it was.
        ASSERT_NEAR(mix_full[i], only_b[i], 1e-4f) << i;
        ASSERT_NEAR(ring_full[i], only_a[i] * only_b[i], 1e-4f) << i;
        ASSERT_NEAR(ring_none[i], only_a[i], 1e-5f) << i;
        ASSERT_NEAR(pm_none[i], only_a[i], 1e-3f) << i;
    }
    float difference = 0.0f;
    // The checks above would also pass if mode 2 ignored its amount, so half the amount has to
    // change the sound clearly somewhere.
    for (std::size_t i = 16; i < only_a.size(); ++i) difference = std::max(difference, std::fabs(pm_half[i] - only_a[i]));
    EXPECT_GT(difference, 0.3f);

    // "FM" plays B from its integral: a sine B acts as a -cos phase modulator.
    Morvane::WaveformSamples minus_cos{};
    // The integral of a sine is a negative cosine: -1 at the start of the cycle, +1 halfway
    // through. Feeding this wave to mode 2 should match mode 3 fed with the sine itself.
    for (int n = 0; n < Morvane::kWaveformSamples; ++n)
        minus_cos[n] = static_cast<float>(-std::cos(2.0 * M_PI * n / Morvane::kWaveformSamples));
    const auto fm = play(3, 0.5f, a, a);
    const auto pm_cos = play(2, 0.5f, a, minus_cos);
    for (std::size_t i = 16; i < fm.size(); ++i) ASSERT_NEAR(fm[i], pm_cos[i], 1e-3f) << i;
}

TEST_F(EngineTest, NoiseOnAnFmBWaveIsIntegratedWhicheverSettingComesLast) {
    configure(48000);
    // Looks the flag up anew on each call. It should be true just when waveform B of oscillator 1
    // is noise and the mode is 3, whichever of the two was set last.
    const auto brown = [&] { return synth->shared().oscillators[0].noise.brown; };
    synth->set_wave_noise(1, true);
    synth->set_xmod_mode(0, 3);   // "FM" after the noise, as a state load applies them
    EXPECT_TRUE(brown());
    synth->set_xmod_mode(0, 0);
    EXPECT_FALSE(brown());
    synth->set_xmod_mode(0, 3);
    synth->set_wave_noise(1, false);
    synth->set_wave_noise(0, true);   // noise on the A wave is never integrated
    EXPECT_FALSE(brown());
}

TEST_F(EngineTest, FilterBalanceWeighsTheTwoBuses) {
    struct Case { float balance; float gain; };
    // The three points lie on 1 - b x b rather than on a straight line: halfway gives 1 - 0.25 =
    // 0.75, not 0.5.
    for (Case c : {Case{0.0f, 1.0f}, Case{0.5f, 0.75f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.balance);
        configure(48000);
        synth->set_filter_routing(2);   // split: oscillator 1 on bus 1 only
        synth->set_filter_balance(c.balance);
        synth->reset();
        synth->note_on(69, 100);
        EXPECT_NEAR(render(200).peak_left(64), c.gain, 0.005f);
    }
}

TEST_F(EngineTest, BypassedOscillatorIgnoresRoutingAndBalance) {
    synth->set_osc_bypass_filters(0, true);
    synth->set_filter_routing(7);   // no filtering at all
    // With split routing a balance of 1 mutes this oscillator completely. The full peak of 1
    // expected here shows that the bypass skips the balance as well as the filters.
    synth->set_filter_balance(1.0f);
    synth->reset();
    synth->note_on(69, 100);
    EXPECT_NEAR(render(200).peak_left(64), 1.0f, 0.005f);
}

TEST_F(EngineTest, VoicePanSendsSeventyPercentAcross) {
    struct Case { float pan; float left, right; };
    // At full pan one side falls to 0 and the other rises to 1.4, which is 0.7 of the two centred
    // sides added together.
    for (Case c : {Case{0.0f, 1.0f, 1.0f}, Case{1.0f, 0.0f, 1.4f}, Case{-1.0f, 1.4f, 0.0f}}) {
        SCOPED_TRACE(c.pan);
        configure(48000);
        synth->set_voice_pan(c.pan);
        synth->reset();
        synth->note_on(69, 100);
        const Stereo out = render(200);
        EXPECT_NEAR(out.peak_left(64), c.left, 0.005f);
        EXPECT_NEAR(out.peak_right(64), c.right, 0.005f);
    }
}

TEST_F(EngineTest, ReleasedVoicesFinishAndTheGroupStopsRendering) {
    synth->set_envelope_release(0, 0.01f);
    synth->note_on(60, 100);
    synth->note_on(64, 100);
    render(10);
    EXPECT_TRUE(synth->group(0).active(synth->shared()));
    synth->note_off(60);
    synth->note_off(64);
    render(100);   // 10 ms release at 48 kHz is 30 blocks
    EXPECT_FALSE(synth->group(0).active(synth->shared()));
    // Checks the voices one by one as well as the group, and the render that follows must be
    // exactly zero from its first frame, with no residue left in the output.
    for (int v = 0; v < Synth::kPolyVoices; ++v) EXPECT_FALSE(synth->lane_sounding(v));
    const Stereo out = render(4);
    EXPECT_EQ(out.peak_left(), 0.0f);
}

TEST_F(EngineTest, ZeroAmplitudeEnvelopeSilencesTheVoice) {
    synth->set_mod_amount(0, 0.0f);
    synth->set_osc_level(0, 1.0f);
    synth->reset();
    synth->note_on(69, 127);
    // The peak covers the render from frame 0, so a brief leak of level at the onset fails too,
    // even at top velocity.
    EXPECT_EQ(render(50).peak_left(), 0.0f);
}

TEST_F(EngineTest, VoiceModeChangeSilencesHeldNotes) {
    for (std::int32_t mode : {0, 1, 2, 9}) {
        SCOPED_TRACE(mode);
        configure(48000);
        // Starts in a mode other than the one under test so that the later call is a real change:
        // 0 starts from 1, 1 from 2, 2 from 0. The value 9 lies outside the three modes and starts
        // from 2; it must silence the notes too.
        synth->set_voice_mode(mode == 9 ? 2 : (mode + 1) % 3);
        synth->note_on(60, 100);
        synth->note_on(67, 100);
        render(8);
        synth->set_voice_mode(mode);
        // No note-off is sent, so the keys are still held. These eight blocks give the old sound
        // time to end before exact silence is required.
        render(8);
        EXPECT_EQ(render(4).peak_left(), 0.0f);
    }
}

TEST_F(EngineTest, MonoModesPlayTheMonoVoice) {
    for (std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        configure(48000);
        synth->set_voice_mode(mode);
        synth->note_on(69, 100);
        const Stereo out = render(3000);
        // The idle polyphonic group together with the correct pitch shows that the sound comes
        // from the mono voice.
        EXPECT_FALSE(synth->group(0).active(synth->shared()));
        EXPECT_LE(std::fabs(cents(frequency(out.left, 48000.0, 256), 440.0)), 2.5);
    }
}

TEST_F(EngineTest, MonoVoiceUnisonMatchesPolyVoice) {
    // Same layout and weights: the mono voice's layers in lanes sound like a
    // poly voice's layers (up to the notes' random detunes).
    for (int count : {3, 5, 7}) {
        SCOPED_TRACE(count);
        configure(48000);
        synth->set_unison(count, 0.0f, 0.5f, 0x0001);
        synth->note_on(69, 100);
        const float poly = render(200).peak_left(64);
        configure(48000);
        synth->set_unison(count, 0.0f, 0.5f, 0x0001);
        synth->set_voice_mode(0);
        synth->note_on(69, 100);
        const float mono = render(200).peak_left(64);
        EXPECT_NEAR(mono, poly, 0.01f);
        // Zero detune: all layers coincide, scaled by the level and weights.
        const float level = count == 3 ? 0.644f : count == 5 ? 0.525f : 0.459f;
        // The left channel hears the layers on its own side with one weight and the opposite
        // layers with the other. Five layers leave two on each side of the centre one, so the peak
        // is 0.525 x (1 + 2 x (same + cross)).
        const auto w = Morvane::unison_stereo_weights(0.5f);
        const int sides = (count - 1) / 2;   // layers on each side
        EXPECT_NEAR(poly, level * (1.0f + sides * (w.same + w.cross)), 0.01f);
    }
}

TEST_F(EngineTest, PolyNoteAlsoStartsTheMonoVoiceThatFeedsTheGlobalSources) {
    EXPECT_TRUE(synth->mono_voice().silent());
    synth->note_on(60, 127);
    EXPECT_FALSE(synth->mono_voice().silent());
    // The pointer is fetched once and read again after the next note and after rendering, so the
    // array must stay in place and be updated there.
    const float* g = synth->global_sources();
    EXPECT_FLOAT_EQ(g[static_cast<int>(Morvane::ModSlot::Velocity)], 1.0f);
    // Poly starts alternate +0.5, -0.5, ...: the mono voice takes the lane's value.
    EXPECT_EQ(g[static_cast<int>(Morvane::ModSlot::Alternate)], 0.5f);
    synth->note_on(64, 127);
    EXPECT_EQ(g[static_cast<int>(Morvane::ModSlot::Alternate)], -0.5f);
    render(4);
    EXPECT_GT(g[static_cast<int>(Morvane::ModSlot::Mod1)], 0.0f);
}

// Velocity 127 is source value 1: the entry's amount is the transposition.
TEST_F(EngineTest, MatrixAmountsArriveInEngineUnits) {
    // Flag 0 means semitones and flag 1 means cents. The same amount of 12 therefore gives 880 Hz
    // in one case and about 443.1 Hz in the other.
    struct Case { const char* name; std::uint8_t unit_flag; float amount; double hz; };
    for (Case c : {Case{"12 semitones", 0, 12.0f, 880.0}, Case{"12 cents", 1, 12.0f, 440.0 * std::pow(2.0, 12.0 / 1200.0)},
                   Case{"-7 semitones", 0, -7.0f, 293.6648}}) {
        SCOPED_TRACE(c.name);
        configure(48000);
        const Morvane::MatrixEntry e{static_cast<std::uint8_t>(Morvane::ModSlot::Velocity), c.unit_flag, c.amount};
        synth->set_matrix(static_cast<int>(Morvane::ModDestination::Tune), {&e, 1});
        synth->note_on(69, 127);
        const Stereo out = render(1500);
        EXPECT_LE(std::fabs(cents(frequency(out.left, 48000.0, 256), c.hz)), 2.5);
    }
}

TEST_F(EngineTest, EvaluationOrderPutsAUnitAfterTheUnitsFeedingIt) {
    // Returns the unit numbers in running order. Units 0 to 3 are modulators 1 to 4, and unit 4 is
    // Xform 1.
    auto order = [&] {
        render(1);   // the order is rebuilt at the next block start
        const auto& bank = synth->mono_voice().modulators;
        std::vector<int> units;
        for (int i = 0; i < bank.item_count(); ++i) units.push_back(bank.items()[i].unit);
        return units;
    };
    EXPECT_EQ(order(), std::vector<int>{0});   // modulator 1 always runs

    const Morvane::MatrixEntry mod2{static_cast<std::uint8_t>(Morvane::ModSlot::Mod2), 0, 50.0f};
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::Mod1Amp), {&mod2, 1});
    // Modulator 2 now sets modulator 1's amplitude, so it has to run first; otherwise modulator 1
    // would work with the previous value.
    EXPECT_EQ(order(), (std::vector<int>{1, 0}));

    // Xform 1 reads modulator 4 and feeds the pan; modulator 4 feeds nothing else.
    const Morvane::MatrixEntry xform1{static_cast<std::uint8_t>(Morvane::ModSlot::Xform1), 0, 10.0f};
    const Morvane::MatrixEntry mod4{static_cast<std::uint8_t>(Morvane::ModSlot::Mod4), 0, 10.0f};
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::VoicePan), {&xform1, 1});
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::Osc2Amp), {&mod4, 1});
    synth->set_xform_source(0, static_cast<std::uint8_t>(Morvane::ModSlot::Mod4));
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 3, 4}));
    // A unit's mask has one bit for each destination it feeds, numbered by the destination. Xform
    // 1 feeds the pan and nothing else.
    EXPECT_EQ(synth->shared().routing_masks[4], std::uint64_t{1} << static_cast<int>(Morvane::ModDestination::VoicePan));

    // An entry of amount 0 routes nothing.
    const Morvane::MatrixEntry zero{static_cast<std::uint8_t>(Morvane::ModSlot::Mod3), 0, 0.0f};
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::Tune), {&zero, 1});
    EXPECT_EQ(synth->shared().routing_masks[2], 0u);
}

TEST_F(EngineTest, MatrixKeepsTheFirstEightNonZeroEntries) {
    std::vector<Morvane::MatrixEntry> entries;
    // Entries 0, 3, 6 and 9 have amount 0 and are dropped, which leaves exactly eight. Below 17
    // the source number equals i, so the kept list gives both the expected source and the expected
    // amount.
    for (int i = 0; i < 12; ++i)
        entries.push_back({static_cast<std::uint8_t>(i % 17), 0, i % 3 == 0 ? 0.0f : static_cast<float>(i)});
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::Osc1Amp), entries);
    const auto& v = synth->shared().values[static_cast<int>(Morvane::ModDestination::Osc1Amp)];
    ASSERT_EQ(v.count, 8);
    const int kept[] = {1, 2, 4, 5, 7, 8, 10, 11};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v.entries[i].source, kept[i]);
        // Amounts for this destination come in as percent and are stored as fractions: entry 5
        // becomes 0.05.
        EXPECT_FLOAT_EQ(v.entries[i].amount, kept[i] * 0.01f);
    }
}

TEST_F(EngineTest, PolyPressureReachesOnlyTheVoiceHoldingTheKey) {
    synth->note_on(60, 100);
    synth->note_on(64, 100);
    render(2);
    // A voice is one lane of its group, so its source value is found by slot first and then by
    // lane.
    const auto pressure = [&](int voice) {
        const auto& v = synth->voice(voice);
        return v.group->sources[static_cast<int>(Morvane::ModSlot::Pressure)][v.lane];
    };
    synth->poly_pressure(61, 127);   // nobody holds 61
    for (int v = 0; v < Synth::kPolyVoices; ++v) EXPECT_EQ(pressure(v), 0.0f);
    synth->poly_pressure(64, 127);
    int touched = 0;
    for (int v = 0; v < Synth::kPolyVoices; ++v) {
        // Finds the voice by its key, so the test does not depend on which voice the engine picked
        // for the note.
        if (synth->voice(v).key == 64) EXPECT_FLOAT_EQ(pressure(v), 1.0f);
        else EXPECT_EQ(pressure(v), 0.0f);
        touched += pressure(v) != 0.0f;
    }
    EXPECT_EQ(touched, 1);
}

TEST_F(EngineTest, OneFrameHostBlockReachesTheTargetsInItsSubBlock) {
    synth->set_tune(0.5f);
    synth->set_macro_x(0.25f);
    float out[2 * Synth::kBlockFrames];
    // The host block is shorter than a sub-block, yet the buffer still has room for a whole one.
    // Both values must arrive at once, since no later sub-block belongs to this host block.
    synth->begin_block(1, 120.0f, -1.0f);
    synth->render_block(out);
    EXPECT_EQ(synth->shared().values[static_cast<int>(Morvane::ModDestination::Tune)].base, 0.5f);
    EXPECT_EQ(synth->global_sources()[static_cast<int>(Morvane::ModSlot::MacroX)], 0.25f);

    // A longer block spreads the way over its sub-blocks.
    synth->set_tune(1.5f);
    // 64 frames are four sub-blocks, so the first one covers a quarter of the way from 0.5 to 1.5
    // and lands on 0.75.
    synth->begin_block(64, 120.0f, -1.0f);
    synth->render_block(out);
    EXPECT_FLOAT_EQ(synth->shared().values[static_cast<int>(Morvane::ModDestination::Tune)].base, 0.75f);
}

TEST_F(EngineTest, EffectChainIsEmptyAndLeavesTheVoicesUnchanged) {
    // The reverb is switched on by itself, but the master switch is off, so the chain must hold
    // nothing and the sine must keep its peak.
    synth->set_effect_enabled(Synth::Effect::Reverb, true);
    synth->set_effects_master(false);
    EXPECT_EQ(synth->effect_chain().size(), 0u);
    synth->note_on(69, 100);
    EXPECT_NEAR(render(100).peak_left(64), 1.0f, 0.005f);
}

// Flush-to-zero is off here: the voice path itself must not leave denormals.
TEST_F(EngineTest, ReleasedResonantVoicesDecayWithoutDenormals) {
    for (std::uint8_t type : {1, 2, 6, 8, 9}) {
        SCOPED_TRACE(static_cast<int>(type));
        configure(48000);
        synth->set_waveform(0, sawtooth(), false);
        synth->set_filter_type(0, type);
        synth->set_filter_cutoff(0, 8.0f);
        synth->set_filter_resonance(0, 1.0f);
        synth->set_envelope_release(0, 0.05f);
        synth->reset();
        for (std::uint8_t key : {40, 52, 64, 76}) synth->note_on(key, 127);
        render(300);
        for (std::uint8_t key : {40, 52, 64, 76}) synth->note_off(key);
        // 6000 blocks are two seconds, far longer than the 50 ms release. A resonant filter's
        // feedback goes on shrinking after its input stops and can sink below about 1.2e-38, where
        // floats become subnormal and slow on many processors.
        const Stereo out = render(6000);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_NE(std::fpclassify(out.left[i]), FP_SUBNORMAL) << i;
            ASSERT_NE(std::fpclassify(out.right[i]), FP_SUBNORMAL) << i;
            ASSERT_TRUE(std::isfinite(out.left[i])) << i;
        }
        // The tail must end in true zeros over the last 64 frames, not merely in values too small
        // to hear.
        EXPECT_EQ(out.peak_left(out.left.size() - 64), 0.0f);
    }
}

TEST_F(EngineTest, SawtoothIsBandLimitedAtTheTopOfTheKeyboard) {
    synth->set_waveform(0, sawtooth(), false);
    synth->reset();
    // The harmonics are matched at an exact frequency over nearly a second. A detune of one cent
    // would be 4.8 Hz here, enough for the correlation to slip several cycles and count real
    // harmonics as aliasing.
    synth->set_fixed_pitch(true, 10.0f);   // key 120 without the random detune: 8.4 kHz
    synth->reset();
    synth->note_on(120, 127);
    const Stereo out = render(3000);
    // Correlate against the harmonics below 24 kHz; whatever is left is aliasing.
    const double f0 = 440.0 * std::pow(2.0, (120 - 69) / 12.0);
    const std::size_t from = 1024, n = out.left.size() - from;
    double total = 0.0;
    for (std::size_t i = from; i < out.left.size(); ++i) total += static_cast<double>(out.left[i]) * out.left[i];
    double harmonic_energy = 0.0;
    // The fundamental is 8372 Hz, so only k = 1 and k = 2 stay below 24 kHz. The third, at 25117
    // Hz, would fold back to 22883 Hz and show up as leftover energy.
    for (int k = 1; k * f0 < 24000.0; ++k) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = from; i < out.left.size(); ++i) {
            const double ph = 2.0 * M_PI * k * f0 * static_cast<double>(i) / 48000.0;
            re += out.left[i] * std::cos(ph);
            im += out.left[i] * std::sin(ph);
        }
        // A sinusoid of amplitude A over n frames gives re and im whose squares add up to (A n /
        // 2) squared. Scaling by 2 / n yields A x A x n / 2, its energy, whatever its phase.
        harmonic_energy += 2.0 * (re * re + im * im) / static_cast<double>(n);
    }
    // Silence would make the share below a division by zero.
    EXPECT_GT(total, 0.0);
    EXPECT_LT((total - harmonic_energy) / total, 1e-4) << "aliased energy share";
}

// A sound that draws at every chance: noise on waveform B mixed in, a random
// LFO on the filter cutoff, the "Random" source on the pan, and each note's
// random detune.
std::unique_ptr<Synth> random_engine() {
    auto synth = sine_engine(48000);
    synth->set_waveform(1, {}, true);
    synth->set_osc_xmod(0, 0.5f);
    synth->set_filter_type(0, 1);
    synth->set_filter_cutoff(0, 7.0f);
    synth->set_mod_type(1, 2);
    synth->set_lfo_waveform(1, static_cast<std::int32_t>(Morvane::LfoShape::RandomSmooth));
    synth->set_lfo_rate_mode(1, 2);
    synth->set_mod_amount(1, 1.0f);
    const Morvane::MatrixEntry cutoff{static_cast<std::uint8_t>(Morvane::ModSlot::Mod2), 0, 24.0f};
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::Filter1Cutoff), {&cutoff, 1});
    const Morvane::MatrixEntry pan{static_cast<std::uint8_t>(Morvane::ModSlot::Random), 0, 1.0f};
    synth->set_matrix(static_cast<int>(Morvane::ModDestination::VoicePan), {&pan, 1});
    return synth;
}

// Overlapping notes, one sub-block of them.
void play_block(Synth& synth, int block, Stereo& out) {
    // Both lines take the key from the same quotient, so the release matches the note started 30
    // blocks before: block 40 starts key 49 and block 70 releases it. Keys climb from 48 to 71 and
    // then start over.
    if (block % 40 == 0) synth.note_on(static_cast<std::uint8_t>(48 + (block / 40) % 24), 100);
    if (block % 40 == 30) synth.note_off(static_cast<std::uint8_t>(48 + (block / 40) % 24));
    render_into(synth, out, 1);
}

std::size_t differing(const std::vector<float>& a, const std::vector<float>& b) {
    // Different lengths count as a difference even when the common part matches: lengths 3 and 5
    // start the count at 5. NaN samples count too, since NaN is unequal to itself.
    std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// Each engine draws from a random stream of its own that starts at the same
// seed: two fresh engines rendered in turn each sound exactly like one
// rendered alone, however the other draws between their blocks.
TEST(EngineRandom, EachEngineDrawsFromItsOwnStream) {
    constexpr int kBlocks = 1200;
    Stereo alone;
    {
        const auto synth = random_engine();
        for (int b = 0; b < kBlocks; ++b) play_block(*synth, b, alone);
    }
    // Two silent renders would also match, so the reference has to be audible.
    EXPECT_GT(alone.peak_left(), 0.05f);

    Stereo first, second;
    const auto a = random_engine();
    const auto b = random_engine();
    for (int block = 0; block < kBlocks; ++block) {
        // The engines take turns block by block. If they shared a stream, the draws of one would
        // shift the values seen by the other, and both recordings would depart from the reference.
        play_block(*a, block, first);
        play_block(*b, block, second);
    }
    EXPECT_EQ(differing(first.left, alone.left) + differing(first.right, alone.right), 0u);
    EXPECT_EQ(differing(second.left, alone.left) + differing(second.right, alone.right), 0u);
}

} // namespace
