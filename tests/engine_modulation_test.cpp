// Modulators, Xforms and the matrix inside the engine: rates and tempo,
// per-voice and global LFOs, voice lifetime, and entries reaching what they
// modulate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/synth.h"
#include "engine/oscillators/waveform_render.h"

namespace {

using Morvane::ModDestination;
using Morvane::ModSlot;
using Morvane::Synth;

constexpr int kLfoSlot = 1;   // "Mod 2"
constexpr int kRaw = Morvane::kRawModOutput + kLfoSlot;

Morvane::MatrixEntry entry(ModSlot source, float amount, std::uint8_t unit_flag = 0) {
    return {static_cast<std::uint8_t>(source), unit_flag, amount};
}

// A sine through no filter with a gate-like ADSR on modulator 1, and modulator
// 2 set up as an LFO routed (lightly) to the voice pan so that it runs.
class ModulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        synth = std::make_unique<Synth>();
        synth->set_sample_rate(48000);
        Morvane::WaveformSamples sine{};
        Morvane::render_waveform(Morvane::WaveSource::Harmonics, 1, {}, {1.0f}, sine);
        for (int s = 0; s < 4; ++s) {
            synth->set_waveform(s, sine, false);
            synth->set_wave_phase(s, 0.0f, true);
        }
        synth->set_osc_enabled(0, true);
        synth->set_osc_level(0, 1.0f);
        for (int f = 0; f < 2; ++f) synth->set_filter_type(f, 255);
        synth->set_unison(1, 0.0f, 0.0f, 0);
        synth->set_envelope_attack(0, 0.0f);
        synth->set_envelope_decay(0, 0.0f);
        synth->set_envelope_sustain(0, 1.0f);
        synth->set_envelope_release(0, 0.0f);
        synth->set_mod_type(kLfoSlot, static_cast<int>(Morvane::ModType::Lfo));
        synth->set_mod_unipolar(kLfoSlot, true);
        synth->set_lfo_waveform(kLfoSlot, static_cast<int>(Morvane::LfoShape::Saw));
        route(ModSlot::Mod2, ModDestination::VoicePan, 1.0f);
        synth->set_voice_mode(2);
        synth->reset();
    }

    void route(ModSlot source, ModDestination d, float amount, std::uint8_t unit_flag = 0) {
        const auto e = entry(source, amount, unit_flag);
        synth->set_matrix(static_cast<int>(d), {&e, 1});
    }

    // Renders blocks; each block's left channel and the global source `source` after it.
    std::vector<float> run(int blocks, int source = kRaw, float tempo = 120.0f, double position = -1.0) {
        std::vector<float> values;
        float out[2 * Synth::kBlockFrames];
        for (int b = 0; b < blocks; ++b) {
            synth->begin_block(Synth::kBlockFrames, tempo, position);
            synth->render_block(out);
            for (int n = 0; n < Synth::kBlockFrames; ++n) left.push_back(out[2 * n]);
            values.push_back(synth->global_sources()[source]);
        }
        return values;
    }

    float lane_source(int voice, int source) const {
        const auto& v = synth->voice(voice);
        return v.group->sources[source][v.lane];
    }

    std::unique_ptr<Synth> synth;
    std::vector<float> left;
};

// Blocks between the saw's wraps.
double saw_period(const std::vector<float>& saw) {
    std::vector<int> wraps;
    for (std::size_t i = 1; i < saw.size(); ++i)
        if (saw[i] < saw[i - 1]) wraps.push_back(static_cast<int>(i));
    if (wraps.size() < 2) return 0.0;
    return static_cast<double>(wraps.back() - wraps.front()) / static_cast<double>(wraps.size() - 1);
}

// At 48 kHz one block is 1/3000 s.
TEST_F(ModulationTest, RateModesTempoAndFactorSetTheLfoSpeed) {
    struct Case { const char* name; int mode; float factor, tempo; double blocks_per_cycle; };
    for (Case c : {Case{"1 Hz", 1, 1.0f, 120.0f, 3000.0}, Case{"10 Hz", 2, 1.0f, 120.0f, 300.0},
                   Case{"1/4 at 120", 3, 1.0f, 120.0f, 1500.0}, Case{"1/4. at 120", 4, 1.0f, 120.0f, 2250.0},
                   Case{"1/4T at 120", 5, 1.0f, 120.0f, 1000.0}, Case{"1/4 at 90, factor 2", 3, 2.0f, 90.0f, 1000.0},
                   Case{"tempo 0 counts as 120", 3, 1.0f, 0.0f, 1500.0}}) {
        SCOPED_TRACE(c.name);
        synth->set_lfo_rate_mode(kLfoSlot, c.mode);
        synth->set_mod_rate(kLfoSlot, c.factor);
        const auto saw = run(static_cast<int>(c.blocks_per_cycle * 3.5), kRaw, c.tempo);
        EXPECT_NEAR(saw_period(saw), c.blocks_per_cycle, c.blocks_per_cycle * 0.004);
    }
}

TEST_F(ModulationTest, RateAboveAFifthCyclePerBlockIsClamped) {
    synth->set_lfo_rate_mode(kLfoSlot, 2);
    synth->set_mod_rate(kLfoSlot, 16.0f);
    route(ModSlot::MacroX, ModDestination::Mod2Rate, 60.0f);   // five octaves faster
    synth->set_macro_x(1.0f);
    const auto saw = run(40);
    for (std::size_t i = 30; i < saw.size(); ++i) {
        float step = saw[i] - saw[i - 1];
        if (step < 0.0f) step += 1.0f;
        EXPECT_NEAR(step, 0.2f, 1e-5) << i;
    }
}

// A global LFO that restarts and is tempo-synced follows the song position.
TEST_F(ModulationTest, SongPositionLocksGlobalSyncedLfos) {
    synth->set_lfo_global(kLfoSlot, true);
    synth->set_lfo_start_phase(kLfoSlot, 0.25f);
    struct Case { int mode; double position; float phase; };
    for (Case c : {Case{3, 10.5, 0.75f}, Case{4, 3.0, 0.25f}, Case{5, 1.0, 0.75f}}) {
        SCOPED_TRACE(c.mode);
        synth->set_lfo_rate_mode(kLfoSlot, c.mode);
        const float f = 16.0f / 48000.0f * 2.0f * Morvane::cycles_per_beat(c.mode);
        EXPECT_NEAR(run(1, kRaw, 120.0f, c.position)[0], c.phase + f, 1e-4);
        EXPECT_NEAR(run(1, kRaw, 120.0f, c.position)[0], c.phase + f, 1e-4);   // locked again
        // Without a position the LFO runs on.
        EXPECT_NEAR(run(1, kRaw, 120.0f, -1.0)[0], c.phase + 2.0f * f, 1e-4);
    }
    // A free-running (not retriggered) LFO ignores the position.
    synth->set_lfo_start_phase(kLfoSlot, 1.0f);
    const float before = run(1)[0];
    EXPECT_NEAR(run(1, kRaw, 120.0f, 10.5)[0], before + 16.0f / 48000.0f * 2.0f * 1.5f, 1e-4);
}

// Per-voice LFOs restart at the start phase; phase 0 of a unipolar triangle is its top.
TEST_F(ModulationTest, PerVoiceLfosRestartAtEachVoiceStartAndGlobalOnesAreShared) {
    synth->set_lfo_waveform(kLfoSlot, static_cast<int>(Morvane::LfoShape::Triangle));
    synth->set_lfo_rate_mode(kLfoSlot, 1);
    const int mod2 = static_cast<int>(ModSlot::Mod2);
    synth->note_on(60, 100);
    run(1);
    EXPECT_FLOAT_EQ(lane_source(0, mod2), 1.0f);
    run(100);
    synth->note_on(64, 100);
    run(1);
    EXPECT_FLOAT_EQ(lane_source(1, mod2), 1.0f);
    EXPECT_LT(lane_source(0, mod2), 0.95f);   // the first voice ran on

    synth->set_lfo_global(kLfoSlot, true);
    run(3);
    const float global = synth->global_sources()[static_cast<int>(ModSlot::Mod2)];
    EXPECT_FLOAT_EQ(lane_source(0, mod2), global);
    EXPECT_FLOAT_EQ(lane_source(1, mod2), global);
}

TEST_F(ModulationTest, BipolarLfosAreCentredOnZero) {
    synth->set_lfo_waveform(kLfoSlot, static_cast<int>(Morvane::LfoShape::Triangle));
    synth->set_lfo_rate_mode(kLfoSlot, 2);
    synth->set_mod_unipolar(kLfoSlot, false);
    const auto tri = run(600);
    EXPECT_NEAR(*std::max_element(tri.begin(), tri.end()), 0.5f, 0.01f);
    EXPECT_NEAR(*std::min_element(tri.begin(), tri.end()), -0.5f, 0.01f);
}

TEST_F(ModulationTest, LfosNeverKeepAVoiceAliveButEnvelopesDo) {
    synth->note_on(60, 100);
    run(10);
    synth->note_off(60);
    run(2);
    EXPECT_FALSE(synth->group(0).active(synth->shared()));

    // Modulator 2 as a routed ADSR with a long release keeps the group rendered.
    synth->set_mod_type(kLfoSlot, static_cast<int>(Morvane::ModType::Adsr));
    synth->set_envelope_release(kLfoSlot, 1.0f);
    run(1);
    synth->note_on(60, 100);
    run(10);
    synth->note_off(60);
    run(2);
    EXPECT_TRUE(synth->group(0).active(synth->shared()));
    EXPECT_FALSE(synth->lane_sounding(0));   // silent: modulator 1 has finished
}

// The envelope's times through the engine's rate: attack 0 completes in the
// first block, a 100 ms decay lasts 300 blocks at 48 kHz.
TEST_F(ModulationTest, EnvelopeTimesAreSecondsAtTheEngineRate) {
    for (std::int64_t rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        synth->set_sample_rate(rate);
        synth->set_envelope_decay(0, 0.1f);
        synth->set_envelope_sustain(0, 0.5f);
        synth->reset();
        synth->note_on(60, 100);
        const auto env = run(700, static_cast<int>(ModSlot::Mod1));
        EXPECT_FLOAT_EQ(env[0], 1.0f);
        const int decay_blocks = static_cast<int>(std::find(env.begin(), env.end(), 0.5f) - env.begin());
        EXPECT_NEAR(decay_blocks, 0.1 * static_cast<double>(rate) / 16.0, 1.0);
        synth->note_off(60);
    }
}

// Modulator 1 as an MSEG: the voice lasts as long as the drawn envelope, in
// seconds at "1 Hz".
TEST_F(ModulationTest, AnMsegAmplitudeEnvelopeEndsTheVoiceAtItsLastPoint) {
    synth->set_mod_type(0, static_cast<int>(Morvane::ModType::Mseg));
    const Morvane::ShapePoint points[] = {{0.0f, 0.0f, 0.5f}, {0.01f, 1.0f, 0.5f}, {0.05f, 0.0f, 0.5f}};
    synth->set_mseg_shape(0, points);
    synth->note_on(69, 127);
    const auto amp = run(100, static_cast<int>(ModSlot::Mod1));
    EXPECT_NEAR(amp[29], 1.0f, 0.01f);   // 0.01 s = 30 blocks
    EXPECT_NEAR(amp[89], 0.5f, 0.01f);
    EXPECT_TRUE(synth->lane_sounding(0));
    run(60);
    EXPECT_FALSE(synth->lane_sounding(0));   // 0.05 s = 150 blocks
    EXPECT_FALSE(synth->group(0).active(synth->shared()));
    float tail = 0.0f;
    for (std::size_t i = 155 * 16; i < left.size(); ++i) tail = std::max(tail, std::fabs(left[i]));
    EXPECT_EQ(tail, 0.0f);
}

// Velocity 127 is source value 1, so an entry's amount is what it modulates by.
TEST_F(ModulationTest, OscPhaseEntriesAreDegrees) {
    const auto render_with = [&](float degrees) {
        SetUp();
        synth->set_wave_follows_phase(0, true);
        synth->set_fixed_pitch(true, 69.0f / 12.0f);   // no random detune between the renders
        route(ModSlot::Velocity, ModDestination::OscPhase, degrees);
        synth->note_on(69, 127);
        left.clear();
        run(20);
        return left;
    };
    const auto plain = render_with(0.0f);
    const auto full_turn = render_with(360.0f);
    const auto half_turn = render_with(180.0f);
    double turn_error = 0.0, half_error = 0.0;
    for (std::size_t i = 64; i < plain.size(); ++i) {
        turn_error = std::max(turn_error, std::fabs(static_cast<double>(full_turn[i]) - plain[i]));
        half_error = std::max(half_error, std::fabs(static_cast<double>(half_turn[i]) + plain[i]));
    }
    EXPECT_LT(turn_error, 1e-3);
    EXPECT_LT(half_error, 1e-3);
}

TEST_F(ModulationTest, XformOfVelocityWithTheIdentityCurvePassesItThrough) {
    const Morvane::ShapePoint identity[] = {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}};
    synth->set_xform_curve(0, identity, false, false);
    synth->set_xform_source(0, static_cast<std::uint8_t>(ModSlot::Velocity));
    synth->set_xform_amplitude(0, 0.5f);
    route(ModSlot::Xform1, ModDestination::Filter2Reso, 10.0f);
    synth->note_on(60, 100);
    const int xform1 = static_cast<int>(ModSlot::Xform1);
    EXPECT_NEAR(run(1, xform1)[0], 0.5f * 100.0f / 127.0f, 1e-3);
    EXPECT_NEAR(lane_source(0, xform1), 0.5f * 100.0f / 127.0f, 1e-3);

    // With smoothing the output approaches the new value one coefficient per block.
    synth->set_xform_smoothing(0, 0.01f);   // coefficient 1 / (30 + 0.52)
    synth->note_on(62, 20);
    const auto smoothed = run(2, xform1);
    const float from = 0.5f * 100.0f / 127.0f, to = 0.5f * 20.0f / 127.0f, k = 1.0f / 30.52f;
    EXPECT_NEAR(smoothed[0], from + (to - from) * k, 1e-3);
    EXPECT_NEAR(smoothed[1], from + (to - from) * (1.0f - (1.0f - k) * (1.0f - k)), 1e-3);
}

// A modulator that only feeds an Xform still runs.
TEST_F(ModulationTest, AnXformKeepsItsInputModulatorRunning) {
    const Morvane::ShapePoint identity[] = {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}};
    synth->set_matrix(static_cast<int>(ModDestination::VoicePan), {});
    synth->set_xform_curve(0, identity, false, false);
    synth->set_xform_source(0, static_cast<std::uint8_t>(ModSlot::Mod2));
    route(ModSlot::Xform1, ModDestination::Filter2Reso, 10.0f);
    const auto xform = run(50, static_cast<int>(ModSlot::Xform1));
    EXPECT_GT(xform.back(), xform.front() + 0.01f);
    EXPECT_NEAR(xform.back(), synth->global_sources()[static_cast<int>(ModSlot::Mod2)], 1e-3);
}

// Modulator 2 reaches the amplitude of modulator 1, the voice's envelope.
TEST_F(ModulationTest, ModulatorsScaleEachOthersAmplitudeInTheSameBlock) {
    synth->set_mod_amount(0, 0.0f);
    synth->set_mod_amount(kLfoSlot, 1.0f);
    route(ModSlot::Mod2, ModDestination::Mod1Amp, 100.0f);
    synth->note_on(60, 100);
    run(1);
    const auto amp = run(5, static_cast<int>(ModSlot::Mod1));
    for (float a : amp) EXPECT_GT(a, 0.0f);
    // Same block: the envelope (1 at sustain) times the LFO's fresh value.
    EXPECT_FLOAT_EQ(synth->global_sources()[static_cast<int>(ModSlot::Mod1)],
                    synth->global_sources()[static_cast<int>(ModSlot::Mod2)]);
}

// Random patches with extreme settings: whatever the matrix and the drawn
// shapes say, the output stays finite (huge amounts may make it loud).
TEST_F(ModulationTest, RandomExtremePatchesStayFinite) {
    std::mt19937 random(1234);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const float amounts[] = {0.5f, -3.0f, 100.0f, -100.0f, 1e6f, -1e6f};
    for (int patch = 0; patch < 40; ++patch) {
        SCOPED_TRACE(patch);
        SetUp();
        std::vector<Morvane::ShapePoint> points;
        for (int m = 0; m < 4; ++m) {
            synth->set_mod_type(m, pick(4));
            synth->set_lfo_waveform(m, pick(6));
            synth->set_lfo_rate_mode(m, pick(6));
            synth->set_lfo_global(m, pick(2));
            synth->set_lfo_start_phase(m, uniform(0.0f, 1.0f));
            synth->set_mod_unipolar(m, pick(2));
            synth->set_mod_rate(m, uniform(0.01f, 16.0f));
            points.clear();
            const int n = 1 + pick(8);
            for (int i = 0; i < n; ++i)   // unsorted x, curves at and beyond the ends
                points.push_back({uniform(-0.5f, 2.0f) * (pick(4) == 0 ? 1e-4f : 1.0f), uniform(0.0f, 1.0f),
                                  static_cast<float>(pick(5)) * 0.25f});
            synth->set_mseg_shape(m, points);
            synth->set_lfo_shape(m, points);
            synth->set_xform_curve(m, points, pick(2), pick(2));
            synth->set_xform_source(m, static_cast<std::uint8_t>(pick(17)));
            synth->set_xform_smoothing(m, pick(2) * uniform(0.0f, 1.0f));
        }
        for (int d = 0; d < Morvane::kModDestinationCount; ++d) {
            std::vector<Morvane::MatrixEntry> entries;
            for (int e = pick(4); e > 0; --e)
                entries.push_back({static_cast<std::uint8_t>(pick(17)), static_cast<std::uint8_t>(pick(2)),
                                   amounts[pick(6)]});
            synth->set_matrix(d, entries);
        }
        for (int k = 0; k < 4; ++k) synth->note_on(static_cast<std::uint8_t>(40 + 7 * k), static_cast<std::uint8_t>(1 + pick(127)));
        synth->set_pitch_bend(uniform(-1.0f, 1.0f));
        synth->set_mod_wheel(uniform(0.0f, 1.0f));
        left.clear();
        run(200, kRaw, uniform(0.0f, 300.0f), pick(2) ? -1.0 : uniform(0.0f, 1e4f));
        synth->note_off(40);
        run(100);
        for (float x : left) ASSERT_TRUE(std::isfinite(x)) << x;
        for (int s = 0; s < Morvane::kSourceArraySize; ++s) ASSERT_TRUE(std::isfinite(synth->global_sources()[s])) << s;
    }
}

} // namespace
