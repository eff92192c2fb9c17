/*
 * Checks that sounds survive saving and loading, that states of older versions are converted, and
 * that bad input is refused, limited or replaced by defaults. A state is a map from number keys to
 * floats plus a binary blob for point lists and the modulation matrix; apply_state() reads it into
 * the plug-in and collect_state() writes it back. The second argument of both picks the compact
 * form, which leaves out oversampling and the preset path. The engine sees a loaded state after
 * the next f.block(), so engine checks follow one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/blob_io.h"
#include "core/default_waves.h"
#include "core/state_error.h"
#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"
#include "test_host.h"

namespace {

using morvane_test::PluginFixture;
using Morvane::ShapePoint;
using qor::StateMap;
namespace key = Morvane::key;

StateMap collect(Morvane::Plugin& p, bool compact) {
    StateMap m;
    p.collect_state(m, compact);
    return m;
}

// A compact blob with one point per wave slot, empty modulator lists, two-point
// Xform curves and the given matrix entries; wide counts as versions below 5 wrote them.
std::vector<std::uint8_t> compact_blob(int destination, std::vector<Morvane::MatrixEntry> entries, bool wide) {
    std::vector<std::uint8_t> bytes;
    Morvane::BlobWriter w(bytes);
    // Each wave slot is a count, one point of two floats and sixteen 16-bit values: 4 + 8 + 32 =
    // 44 bytes.
    for (int s = 0; s < 4; ++s) {
        w.put<std::uint32_t>(1);
        w.put(0.0f);
        w.put(1.0f);
        for (int h = 0; h < 16; ++h) w.put<std::int16_t>(h == 0 ? 32767 : 0);
    }
    for (int list = 0; list < 8; ++list) w.put<std::uint32_t>(0);
    // Each curve is the straight line from (0, 0) to (1, 1), with 0.5 as the third value of both
    // points.
    for (int x = 0; x < 4; ++x) {
        w.put<std::uint32_t>(2);
        for (float v : {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f}) w.put(v);
    }
    // The width must match the version the caller puts in the state, or the reader loses its
    // place. In the narrow form a count or destination must fit in one byte.
    auto count = [&](std::uint32_t n) {
        if (wide) w.put<std::uint32_t>(n);
        else w.put<std::uint8_t>(static_cast<std::uint8_t>(n));
    };
    // One destination follows, given by its index and its number of entries.
    count(1);
    count(static_cast<std::uint32_t>(destination));
    count(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        w.put(e.source);
        w.put(e.unit_flag);
        w.put(e.amount);
    }
    return bytes;
}

TEST(PluginState, InitialSoundSurvivesAPresetFileRoundTrip) {
    PluginFixture a;
    std::vector<std::uint8_t> bytes;
    {
        qor::VectorOutputStream out(bytes);
        qor::chunk::ChunkWriter writer(out, qor::chunk::kStateChunkType);
        writer.write_object(a.p().init_state);
    }
    qor::SpanSource in(bytes);
    qor::chunk::ChunkReader reader(in);
    reader.open(qor::chunk::kStateChunkType);
    StateMap read;
    ASSERT_TRUE(reader.read_object(read));
    EXPECT_EQ(read, a.p().init_state);

    PluginFixture b;
    b.p().apply_state(read, true);
    // Compares what the two plug-ins would save, so a value that is read correctly but applied
    // wrongly shows up too.
    EXPECT_EQ(collect(b.p(), true), collect(a.p(), true));
}

TEST(PluginState, InitialValuesOfANewInstance) {
    PluginFixture f;
    const StateMap& init = f.p().init_state;
    EXPECT_EQ(init.version, 7);
    EXPECT_TRUE(init.name.empty());
    // The initial sound is held in compact form, which has no oversampling key.
    EXPECT_FALSE(init.values.contains(key::Oversampling));
    EXPECT_EQ(init.values.at(key::Filter1On), 1.0f);
    EXPECT_EQ(init.values.at(key::Filter2Type), 5.0f);
    // Parameters that exist once per modulator, Xform or oscillator use consecutive keys, so the
    // base key plus an index selects one.
    EXPECT_EQ(init.values.at(key::ModType + 2), 2.0f);
    EXPECT_EQ(init.values.at(key::XformSource + 3), 3.0f);
    EXPECT_EQ(init.values.at(key::OscOn + 1), 0.0f);
    // Stored in octaves: 1/6 of 12 semitones is a bend of 2.
    EXPECT_FLOAT_EQ(init.values.at(key::BendRange), 1.0f / 6.0f);
    // The full apply after construction raised the noise colour into its range.
    EXPECT_EQ(f.p().oscillators[0].noise_color, 20.0f);
    // The engine received the defaults.
    EXPECT_TRUE(f.engine().filters[0].type == 0 && f.engine().filters[1].type == 255);
    EXPECT_FLOAT_EQ(f.engine().oscillators[0].level, 0.5f);
    // A cycle has 2048 samples, so sample 256 is at 1/8 and the sawtooth is at 1 - 2/8 = 0.75.
    EXPECT_NEAR(f.table(0).table->levels[0][256], 0.75f, 0.01f);   // an eighth into the falling sawtooth
}

TEST(PluginState, FullFormCarriesThePresetPathAndOversampling) {
    PluginFixture a;
    a.p().preset_folder = "Bass/Deep";
    a.p().preset_name = "Sub One";
    a.p().oversampling = true;
    const StateMap full = collect(a.p(), false);
    EXPECT_EQ(full.values.at(key::Oversampling), 1.0f);

    PluginFixture b;
    // Must be read in the same form it was collected in, for the path and oversampling to be taken
    // over.
    b.p().apply_state(full, false);
    EXPECT_EQ(b.p().preset_folder, "Bass/Deep");
    EXPECT_EQ(b.p().preset_name, "Sub One");
    EXPECT_TRUE(b.p().oversampling);

    // A compact load never changes oversampling or the path.
    PluginFixture c;
    c.p().apply_state(collect(a.p(), true), true);
    EXPECT_FALSE(c.p().oversampling);
    EXPECT_EQ(c.p().preset_name, "INIT");
}

TEST(PluginState, VersionConversions) {
    struct Case {
        const char* what;
        int version;
        std::vector<std::pair<std::uint32_t, float>> values;
        std::function<void(const Morvane::Plugin&)> check;
    };
    // The steps run in sequence from the state's version upwards. A version 0 waveform 14 becomes
    // 15 by the insertion at 11, and the later swap of 14 and 15 turns it back into 14. In version
    // 6 filter types from 2 up move by one, so 2 becomes 3 and 1 stays.
    const std::vector<Case> cases = {
        {"v0 waveform inserted at 11", 0, {{2, 11}}, [](auto& p) { EXPECT_EQ(p.wave_slots[0].waveform, 12); }},
        {"v0 waveform 14 becomes 15, then swapped back", 0, {{2, 14}},
         [](auto& p) { EXPECT_EQ(p.wave_slots[0].waveform, 14); }},
        {"v2 swaps noise and drawn", 2, {{3, 14}, {4, 15}}, [](auto& p) {
             EXPECT_EQ(p.wave_slots[1].waveform, 15);
             EXPECT_EQ(p.wave_slots[2].waveform, 14);
         }},
        {"v3 harmonics setting shifted", 3, {{10, 2}}, [](auto& p) { EXPECT_EQ(p.wave_slots[0].harmonics_setting, 3); }},
        {"v3 harmonics default", 3, {}, [](auto& p) { EXPECT_EQ(p.wave_slots[0].harmonics_setting, 2); }},
        {"v3 legacy switch", 3, {{132, 1}, {10, 4}}, [](auto& p) { EXPECT_EQ(p.wave_slots[0].harmonics_setting, 0); }},
        {"v5 legacy drive level", 5, {{147, 0}}, [](auto& p) { EXPECT_NEAR(p.distort_drive.display(), 50.0f, 1e-4); }},
        {"v5 legacy drive clamps", 5, {{147, 24}}, [](auto& p) { EXPECT_NEAR(p.distort_drive.display(), 100.0f, 1e-4); }},
        {"v6 filter type after the insertion", 6, {{45, 2}}, [](auto& p) { EXPECT_EQ(p.filters[0].type, 3); }},
        {"v6 filter type before the insertion", 6, {{49, 1}}, [](auto& p) { EXPECT_EQ(p.filters[1].type, 1); }},
        {"v7 Comb-", 7, {{45, 9}}, [](auto& p) { EXPECT_EQ(p.filters[0].type, 9); }},
        {"v7 drive is a plain percentage", 7, {{147, 20}}, [](auto& p) { EXPECT_NEAR(p.distort_drive.display(), 20.0f, 1e-4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh plug-in for each case, so no value from an earlier load can make a check pass.
        PluginFixture f;
        StateMap m;
        m.version = c.version;
        for (auto [k, v] : c.values) m.values[k] = v;
        f.p().apply_state(m, true);
        c.check(f.p());
    }
}

TEST(PluginState, OlderMatrixLayoutsAndScaling) {
    const Morvane::MatrixEntry drive{8, 1, 10.0f};   // the unit flag means nothing for this destination
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        PluginFixture f;
        StateMap m;
        m.version = version;
        // Versions before 5 need the wide counts. Source 40 does not exist and is there to show
        // what happens to such an entry.
        m.blob = compact_blob(32, {drive, {40, 0, 1.0f}}, version < 5);
        f.p().apply_state(m, true);
        const auto& list = f.p().matrix[32];
        ASSERT_EQ(list.size(), 2u);
        // The load clears the flag, because only pitch destinations have a choice of unit.
        EXPECT_EQ(list[0].unit_flag, 0);
        // Version 6 changed the scale of this destination, so the older amount 10 is stored as
        // about 20.83.
        EXPECT_FLOAT_EQ(list[0].amount, version < 6 ? 10.0f * 2.0833333f : 10.0f);
        EXPECT_EQ(list[1].source, Morvane::kNoSource);
        f.block();
        ASSERT_EQ(f.engine().matrix[32].count, 1);   // the entry without a source is not installed
        // The engine's scale is 0.08 per stored unit: 10 gives 0.8, and the converted 20.83 gives
        // about 1.67.
        EXPECT_FLOAT_EQ(f.engine().matrix[32].entries[0].amount, list[0].amount * 0.08f);
    }
}

// A state can carry any float as an amount; more than the editor sets (once
// 3.7e19 on "Osc2 Amp", found by fuzzing: the fuzz corpus keeps that state)
// drove the output to infinity.
TEST(PluginState, MatrixAmountsStayWithinWhatTheEditorSets) {
    struct Case {
        int version, destination;
        Morvane::MatrixEntry entry;
        float stored;
    };
    // The limit depends on the destination and on the unit flag: "Tune" stops at 48 in semitones
    // but at 200 in cents. In the last case the amount is limited to 100 before the old scale is
    // applied, so about 208.33 is stored, above the limit for new states.
    const Case cases[] = {
        {7, 3, {0, 0, 3.7e19f}, 100.0f},    // "Osc2 Amp", 100 %
        {7, 3, {0, 0, -250.0f}, -100.0f},
        {7, 3, {0, 0, 55.0f}, 55.0f},
        {7, 12, {9, 0, 60.0f}, 48.0f},      // "Tune", 48 st
        {7, 12, {9, 1, 5000.0f}, 200.0f},   // in cents
        {7, 38, {9, 0, -300.0f}, -200.0f},  // "Voice Pan", 200 %
        {5, 32, {8, 0, 1e9f}, 100.0f * 2.0833333f},   // older "Distort Gain" scale kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "destination " << c.destination << ", amount " << c.entry.amount);
        PluginFixture f;
        StateMap m;
        m.version = c.version;
        m.blob = compact_blob(c.destination, {c.entry}, false);
        f.p().apply_state(m, true);
        ASSERT_EQ(f.p().matrix[c.destination].size(), 1u);
        EXPECT_FLOAT_EQ(f.p().matrix[c.destination][0].amount, c.stored);
    }
}

TEST(PluginState, PitchDestinationsKeepTheCentsFlag) {
    PluginFixture f;
    StateMap m;
    m.version = 7;
    m.blob = compact_blob(12, {{9, 1, 12.0f}, {8, 0, 12.0f}}, false);
    f.p().apply_state(m, true);
    EXPECT_EQ(f.p().matrix[12][0].unit_flag, 1);
    f.block();
    // Amounts reach the engine in octaves, so cents are divided by 1200 and semitones by 12.
    EXPECT_FLOAT_EQ(f.engine().matrix[12].entries[0].amount, 0.01f);   // 12 cents
    EXPECT_FLOAT_EQ(f.engine().matrix[12].entries[1].amount, 1.0f);    // one octave
}

TEST(PluginState, OutOfRangeIntegersFailAndChangeNothing) {
    // Whole-number settings are refused when out of range, not limited. Filter type 9 still loads,
    // for example, while 10 fails, and NaN fails as well.
    const std::pair<std::uint32_t, float> bad[] = {
        {45, 10}, {2, 16}, {6, 3}, {32, -1}, {56, 4}, {92, 6}, {112, 17}, {129, 3}, {146, 5}, {150, 2}, {45, NAN},
    };
    for (auto [k, v] : bad) {
        SCOPED_TRACE(k);
        PluginFixture f;
        // Neither the default nor the value in the state, so both a partial load and a reset to
        // defaults would show in the comparison.
        f.p().tune.set_display(5.0f);
        const StateMap before = collect(f.p(), false);
        StateMap m;
        m.version = 7;
        // The two valid entries would alter the plug-in if values were written before all of them
        // had been checked.
        m.values = {{k, v}, {key::Tune, -3.0f}, {key::Filter1On, 0.0f}};
        try {
            f.p().apply_state(m, true);
            ADD_FAILURE() << "no error";
        } catch (const Morvane::StateParseError& e) {
            EXPECT_STREQ(e.what(), "Error parsing state chunk");
        }
        EXPECT_EQ(collect(f.p(), false), before);
    }
}

TEST(PluginState, MissingKeysTakeLoadDefaults) {
    PluginFixture f;
    auto& p = f.p();
    p.voice_pan.set_display(40.0f);
    StateMap m;
    m.version = 7;
    // Nine voices is not a valid count, yet it does not fail the load as other bad integers do;
    // the count already set stays.
    m.values = {{key::UnisonVoices, 9}};
    {
        std::lock_guard lock(p.command_lock());
        p.set_unison_voices(3);
    }
    p.apply_state(m, true);
    EXPECT_EQ(p.voice_pan.display(), 0.0f);
    EXPECT_EQ(p.unison_voices.load(), 3);   // an invalid count is ignored
    // Load defaults are not the initial sound: there filter 1 is on and Xform 3 has a source.
    EXPECT_FALSE(p.filters[0].on);
    for (const auto& x : p.xforms) EXPECT_EQ(x.source, Morvane::kNoSource);
    EXPECT_FALSE(p.modulators[0].global);
    // An Xform without a source writes no source key, and that reads back.
    const StateMap again = collect(p, true);
    EXPECT_FALSE(again.values.contains(key::XformSource));
    PluginFixture g;
    g.p().apply_state(again, true);
    EXPECT_EQ(g.p().xforms[0].source, Morvane::kNoSource);
}

TEST(PluginState, XformUnipolarDefaultFollowsTheSource) {
    PluginFixture f;
    StateMap m;
    m.version = 7;
    // No unipolar key is given, so the load has to derive the setting. Source 1 is modulator 1,
    // whose type must be known by then, since the answer depends on what kind of modulator it is.
    m.values = {{key::ModType + 1, 2},  {key::XformSource + 0, 1},   // an LFO: bipolar
                {key::XformSource + 1, 8},                              // velocity: unipolar
                {key::XformSource + 2, 9}};                             // note: bipolar
    f.p().apply_state(m, true);
    EXPECT_FALSE(f.p().xforms[0].unipolar);
    EXPECT_TRUE(f.p().xforms[1].unipolar);
    EXPECT_FALSE(f.p().xforms[2].unipolar);
    f.block();
    EXPECT_TRUE(f.engine().xforms[0].bipolar_input);
    EXPECT_TRUE(f.engine().xforms[0].bipolar_output);
    EXPECT_FALSE(f.engine().xforms[1].bipolar_input);
}

TEST(PluginState, ExtremeValuesStayInsideWhatTheEditorCanSet) {
    PluginFixture f;
    StateMap m;
    m.version = 7;
    // Continuous values are limited instead of refused. Infinity ends at the nearest limit, and
    // NaN, which has no nearest one, must still become a finite value.
    m.values = {{key::FixedNote, 1e9f}, {key::FixedPitchOn, 1}, {key::BendRange, 1e30f},
                {key::WaveRatio, INFINITY}, {key::NoiseColor, NAN}, {key::Tune, -INFINITY}};
    f.p().apply_state(m, true);
    f.block();
    EXPECT_EQ(f.p().fixed_note, 127);
    EXPECT_EQ(f.p().bend_range, Morvane::kMaxBendRangeOctaves);
    EXPECT_EQ(f.p().wave_slots[0].ratio, 32.0f);
    EXPECT_EQ(f.p().oscillators[0].noise_color, 1000.0f);
    EXPECT_EQ(f.p().tune.display(), -24.0f);
    EXPECT_TRUE(std::isfinite(f.engine().fixed_note) && std::isfinite(f.engine().bend_range));
    EXPECT_TRUE(f.engine().fixed_pitch);
}

// The Xform smoothing is stored in seconds but kept in milliseconds; whatever a
// state holds, the value saved after loading it must load back to itself
// (3.26073437e-38 s moved by an ulp on every save and load, found by fuzzing).
TEST(PluginState, XformSmoothingInSecondsLoadsBackToItself) {
    PluginFixture f;
    std::vector<float> stored = {3.26073437e-38f, 1e-30f, 1e-12f, 0.0005f, 0.05f, 1.0f};
    std::uint32_t bits = 12345u;
    for (int i = 0; i < 3000; ++i) {
        // The fixed seed repeats the same values in every run, and the unsigned product wraps by
        // definition. The first step gives 87628868: its upper 24 bits make about 0.0204, and
        // 87628868 % 120 = 68 scales that by 2^-68. The exponents reach -119, far enough for
        // subnormal floats.
        bits = bits * 1664525u + 1013904223u;
        stored.push_back(std::ldexp(static_cast<float>(bits >> 8) * 0x1p-24f, -static_cast<int>(bits % 120)));
    }
    for (float seconds : stored) {
        StateMap m;
        m.version = 7;
        m.values = {{key::XformSmoothing + 3, seconds}};
        f.p().apply_state(m, true);
        // The first load may round the value, so this is not compared with the input; what counts
        // is that a second round trip leaves it alone.
        const float saved = collect(f.p(), true).values.at(key::XformSmoothing + 3);
        m.values = {{key::XformSmoothing + 3, saved}};
        f.p().apply_state(m, true);
        ASSERT_EQ(collect(f.p(), true).values.at(key::XformSmoothing + 3), saved) << seconds;
    }
}

TEST(PluginState, MalformedBlobResetsModulatorListsAndKeepsTheRest) {
    PluginFixture a;
    const std::vector<ShapePoint> custom = {{0, 0, 0.5f}, {0.3f, 1, 0.2f}, {1, 0, 0.5f}};
    {
        std::lock_guard lock(a.p().command_lock());
        a.p().set_mod_points_b(1, custom);
        a.p().set_wave_points(2, custom);
        // Written directly into the plug-in's matrix; only the saved state is used from here on.
        a.p().matrix[6] = {{0, 0, 24.0f}};
    }
    StateMap m = collect(a.p(), false);
    m.values[key::ModType + 1] = Morvane::kMseg;

    PluginFixture b;
    StateMap truncated = m;
    // Cut inside the modulator lists: the wave slots are read, the rest is not.
    truncated.blob.resize(truncated.blob.size() - 41 * 2 - 6 - 4 * (4 + 24) - 20);
    b.p().apply_state(truncated, false);
    ASSERT_EQ(b.p().wave_slots[2].points.size(), 3u);   // drawn waves store no curve
    EXPECT_EQ(b.p().wave_slots[2].points[1].x, custom[1].x);
    // All modulators go back to the default points, including any whose lists came before the cut,
    // so no half-loaded mixture remains.
    for (const auto& mod : b.p().modulators) {
        EXPECT_EQ(mod.mseg_points, Morvane::kDefaultModulatorPoints);
        EXPECT_EQ(mod.xlfo_points, Morvane::kDefaultModulatorPoints);
    }
    for (const auto& list : b.p().matrix) EXPECT_TRUE(list.empty());
    EXPECT_EQ(b.p().modulators[1].type, Morvane::kMseg);   // the keys were kept

    PluginFixture c;
    c.p().apply_state(m, false);
    EXPECT_EQ(c.p().modulators[1].mseg_points, custom);
    EXPECT_EQ(c.p().matrix[6].size(), 1u);
    c.block();
    EXPECT_EQ(c.engine().modulators[1].mseg_points.size(), custom.size());
    // 24 semitones / 12 = 2 octaves.
    EXPECT_FLOAT_EQ(c.engine().matrix[6].entries[0].amount, 2.0f);
}

TEST(PluginState, NewerVersionLoadsWithAWarning) {
    PluginFixture f;
    StateMap m = f.p().init_state;
    // One above the newest known version; the values still load, and the warning is the only sign.
    m.version = 8;
    testing::internal::CaptureStderr();
    f.p().apply_state(m, true);
    // The preset library's file thread may log at the same moment; look for the line.
    const std::string captured = testing::internal::GetCapturedStderr();
    EXPECT_NE(captured.find("Preset format (version 8) is newer than version 7 supported. Please upgrade to latest "
                            "plug-in version\n"),
              std::string::npos)
        << captured;
}

TEST(PluginState, ChoosingANamedWaveformLoadsItsShape) {
    PluginFixture f;
    auto& p = f.p();
    {
        std::lock_guard lock(p.command_lock());
        p.set_wave_waveform(1, 4);    // "Sine"
        p.set_wave_waveform(3, Morvane::kNoiseWaveform);
    }
    f.block();
    EXPECT_EQ(p.wave_slots[1].source, Morvane::WaveSource::Harmonics);
    EXPECT_FALSE(f.engine().wave_slots[1].noise);
    EXPECT_TRUE(f.engine().wave_slots[3].noise);
    EXPECT_NEAR(f.table(1).table->levels[0][512], 1.0f, 1e-4);   // a quarter cycle of a sine
    EXPECT_EQ(p.wave_slots[3].points.size(), 2u);   // noise keeps the drawn points it had
    EXPECT_EQ(f.table(3).is_noise, 1);
    // The product wraps to 1376404366, and the scaling maps the 32-bit range onto -1 to 1, which
    // gives about -0.359.
    EXPECT_FLOAT_EQ(p.wave_slots[3].table[1], static_cast<float>(6346346u * 48267u) * 0x1p-31f - 1.0f);
    // Compact state of a noise oscillator carries its filter keys.
    EXPECT_TRUE(collect(p, true).values.contains(key::NoiseColor + 1));
    EXPECT_FALSE(collect(p, true).values.contains(key::NoiseColor));
}

} // namespace
