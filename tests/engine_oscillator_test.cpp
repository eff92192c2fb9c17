/*
 * Tests the oscillator reads (plain, phase-modulated and window-synced), the noise source and the
 * random generator, either against closed-form math or against a second path that must agree. A
 * one-cycle function becomes a table through built_slot, an OscState is pointed at that slot, and
 * repeated read calls then fill blocks of kFrames four-lane vectors. The states carry phase,
 * offset, modulation and ratio from one call to the next, so the order and number of calls decide
 * what a later block contains. Pitch is the base-2 logarithm of cycles per sample, and phase is
 * counted in cycles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/fast_math.h"
#include "engine/oscillators/oscillator.h"
#include "engine/random.h"
#include "engine/oscillators/real_fft.h"

namespace Morvane {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kFrames = kSubBlockFrames;

using CycleFunction = double (*)(double phase);

double sine(double p) { return std::sin(kTwoPi * p); }
// Falls from 1 at phase 0 towards -1 at phase 1, so the whole jump sits at the wrap.
double sawtooth(double p) { return 1.0 - 2.0 * p; }

// A slot that owns the table it plays.
std::shared_ptr<WavetableSlot> built_slot(CycleFunction f) {
    // The slot points at its table with a raw pointer, so both sit in one object and share one
    // lifetime.
    struct Owned {
        Wavetable table;
        WavetableSlot slot;
    };
    auto owned = std::make_shared<Owned>();
    std::vector<float> samples(kTableSize);
    for (int i = 0; i < kTableSize; ++i) samples[i] = static_cast<float>(f(static_cast<double>(i) / kTableSize));
    build_wavetable(owned->table, samples.data(), false);
    // Valid because make_shared has already fixed the address of the table; copying or moving
    // Owned afterwards would leave the slot pointing at the old one.
    owned->slot.table = &owned->table;
    // Aliasing constructor: get() yields the slot while the reference count belongs to Owned, so
    // the table lives as long as a copy of this pointer does.
    return {owned, &owned->slot};
}

// Lane `lane` of `blocks` consecutive read_plain calls at a fixed pitch.
std::vector<float> render_plain(OscState& s, F4 pitch, int blocks, int lane = 0) {
    std::vector<float> out;
    F4 block[kFrames];
    for (int b = 0; b < blocks; ++b) {
        // The state is passed by reference and carries on from block to block, so a second
        // render_plain call on the same state continues the waveform instead of restarting it.
        read_plain(s, pitch, F4(0.0f), block);
        for (const F4& v : block) out.push_back(v[lane]);
    }
    return out;
}

// Frequency in cycles per sample from the rising zero crossings.
double measured_frequency(const std::vector<float>& x) {
    // -1 stands for "no crossing yet"; real crossing times are above zero, so the two cannot be
    // confused.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Linear interpolation between the two samples: -0.25 followed by 0.75 gives a
            // crossing 0.25 of a sample after i - 1. The divisor is below zero here, since x[i -
            // 1] is negative and x[i] is not.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings span N - 1 cycles: crossings at 100.5, 209.5 and 318.5 give 2 / 218. With fewer
    // than two there is no span to divide by, and the result is 0.
    return crossings > 1 ? (crossings - 1) / (last - first) : 0.0;
}

TEST(OscillatorPlain, SineAtKey69PlaysAt440Hz) {
    auto slot = built_slot(sine);
    OscState s;
    s.slot = slot.get();
    // Cycles per sample on a log2 scale, about -6.77 here; adding 1 would raise the tone by an
    // octave.
    const float pitch = std::log2(440.0f / 48000.0f);
    const std::vector<float> x = render_plain(s, F4(pitch), 48000 / kFrames);
    // In tune to a tenth of a cent.
    EXPECT_NEAR(measured_frequency(x) * 48000.0, 440.0, 440.0 * 6e-5);
    // The frequency check ignores level, so the peak separately confirms that the table plays at
    // unit gain.
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 1.0f, 2e-3f);
}

TEST(OscillatorPlain, LanesPlayTheirOwnPitches) {
    auto slot = built_slot(sine);
    OscState s;
    s.slot = slot.get();
    const F4 pitch(std::log2(220.0f / 48000.0f), std::log2(330.0f / 48000.0f), std::log2(1000.0f / 48000.0f),
                   std::log2(50.0f / 48000.0f));
    const double expected[4] = {220.0, 330.0, 1000.0, 50.0};
    std::vector<std::vector<float>> lanes(4);
    F4 block[kFrames];
    // Half a second at 48 kHz, which still gives the slowest lane (50 Hz) about 25 cycles to
    // measure over.
    for (int b = 0; b < 24000 / kFrames; ++b) {
        read_plain(s, pitch, F4(0.0f), block);
        for (int lane = 0; lane < 4; ++lane)
            for (const F4& v : block) lanes[lane].push_back(v[lane]);
    }
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR(measured_frequency(lanes[lane]) * 48000.0, expected[lane], expected[lane] * 6e-5) << lane;
}

// Share of a signal's power that lies away from the harmonics of f (cycles
// per sample) below Nyquist: aliases and interpolation noise.
double off_harmonic_share(const std::vector<float>& x, double f) {
    const std::size_t n = x.size();
    const RealFft fft(n);
    std::vector<float> windowed(n), spectrum(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The window tapers both ends, so harmonics that do not fit a whole number of cycles into
        // n samples do not leak across the spectrum and pass for aliases.
        const double t = kTwoPi * static_cast<double>(i) / static_cast<double>(n);
        // 4-term Blackman-Harris: side lobes below -92 dB.
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowed[i] = static_cast<float>(x[i] * w);
    }
    fft.forward(windowed.data(), spectrum.data());
    std::vector<bool> harmonic(n / 2, false);
    for (double h = f; h < 0.5; h += f) {
        // Harmonic position in bins: f = 0.01 with n = 16384 puts the first at 163.84, which
        // rounds to 164 and marks bins 156 to 172.
        const double centre = h * static_cast<double>(n);
        // The window's main lobe reaches 4 bins to either side, so 8 covers it with room to spare.
        // Harmonics must lie well over 17 bins apart, or the marks would cover the whole spectrum;
        // key 60 at 48 kHz gives about 89.
        for (int d = -8; d <= 8; ++d) {
            const long bin = std::lround(centre) + d;
            if (bin > 0 && bin < static_cast<long>(n / 2)) harmonic[static_cast<std::size_t>(bin)] = true;
        }
    }
    double total = 0.0, off = 0.0;
    // Starts at 1 so that a constant offset in the signal counts neither as total nor as stray
    // power.
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double p = static_cast<double>(spectrum[2 * k]) * spectrum[2 * k] +
                         static_cast<double>(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
        total += p;
        if (!harmonic[k]) off += p;
    }
    return total > 0.0 ? off / total : 0.0;
}

struct BandLimitCase {
    const char* name;
    // Semitone number with 69 at 440 Hz, twelve to the octave.
    int key;
    float sample_rate;
    std::uint32_t oversampling;
};

class OscillatorBandLimitTest : public ::testing::TestWithParam<BandLimitCase> {};

TEST_P(OscillatorBandLimitTest, SawtoothHasNoAliasedEnergy) {
    const BandLimitCase& c = GetParam();
    auto slot = built_slot(sawtooth);
    slot->set_oversampling(c.oversampling);
    OscState s;
    s.slot = slot.get();
    // Key 117 adds 48 / 12 = 4 octaves to 440 Hz, giving 7040 Hz; at 48 kHz just three harmonics
    // (7040, 14080 and 21120 Hz) fit below Nyquist.
    const float pitch = std::log2(440.0f / c.sample_rate) + static_cast<float>(c.key - 69) / 12.0f;
    render_plain(s, F4(pitch), 4);   // settle the phase offset history
    const std::vector<float> x = render_plain(s, F4(pitch), 16384 / kFrames);
    // Derived from the float pitch that was played and not from the key, so rounding in the pitch
    // moves the expected harmonics along with the real ones.
    const double f = static_cast<double>(exp2_accurate(F4(pitch))[0]);
    // Interpolation noise stays near 1e-9; one level too rich already folds
    // about 1e-3 of the power back below Nyquist.
    EXPECT_LT(off_harmonic_share(x, f), 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OscillatorBandLimitTest,
    ::testing::Values(BandLimitCase{"key60", 60, 48000.0f, 0}, BandLimitCase{"key84", 84, 48000.0f, 0}, BandLimitCase{"key96", 96, 48000.0f, 0},
                      BandLimitCase{"key103", 103, 48000.0f, 0}, BandLimitCase{"key110", 110, 48000.0f, 0},
                      BandLimitCase{"key117", 117, 48000.0f, 0}, BandLimitCase{"key103_at_96k", 103, 96000.0f, 1},
                      BandLimitCase{"key117_at_96k", 117, 96000.0f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorPlain, LevelsFromNineteenUpAreSilent) {
    auto slot = built_slot(sawtooth);
    OscState s;
    s.slot = slot.get();
    // Level = trunc(2 * (pitch + 11.5)): 19 from pitch -2.0 up (a quarter of the rate).
    const F4 pitch(-2.0f, -1.5f, -1.0f, 0.5f);
    F4 block[kFrames];
    for (int b = 0; b < 8; ++b) {
        read_plain(s, pitch, F4(0.0f), block);
        for (const F4& v : block)
            for (int lane = 0; lane < 4; ++lane) ASSERT_EQ(v[lane], 0.0f) << lane;
    }
}

// Increments too small to divide by read the plain table at the read
// position instead; inc = 0 holds the sample under the phase.
struct SlowCase {
    const char* name;
    // Multiplies the increment: the read advances by frequency_scale * 2^pitch cycles per sample,
    // so 0 stops it whatever the pitch.
    float frequency_scale;
    float pitch;
    float start_phase;
};

class OscillatorSlowTest : public ::testing::TestWithParam<SlowCase> {};

TEST_P(OscillatorSlowTest, ReadsThePlainTableAtThePhase) {
    const SlowCase& c = GetParam();
    auto slot = built_slot(sine);
    slot->set_frequency_scale(c.frequency_scale);
    OscState s;
    s.slot = slot.get();
    s.phase = F4(c.start_phase);
    // For the -13.5 case this is about 8.6e-5 cycles per sample, or roughly 0.09 of a cycle over
    // the whole test.
    const double inc = c.frequency_scale * static_cast<double>(exp2_accurate(F4(c.pitch))[0]);
    double phase = c.start_phase;
    F4 block[kFrames];
    for (int b = 0; b < 64; ++b) {
        read_plain(s, F4(c.pitch), F4(0.0f), block);
        for (int n = 0; n < kFrames; ++n) {
            // Advanced before the comparison: sample n of a plain read lies n + 1 increments after
            // the phase held at the start of the block.
            phase += inc;
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_NEAR(block[n][lane], std::sin(kTwoPi * phase), 1e-4) << c.name << " block " << b;
        }
    }
    // std::fmod keeps the sign, so a stopped phase of -0.25 must come back as -0.25 and not as
    // 0.75.
    EXPECT_NEAR(s.phase[0], std::fmod(c.start_phase + 64 * kFrames * inc, 1.0), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Increments, OscillatorSlowTest,
    ::testing::Values(SlowCase{"stopped", 0.0f, -6.0f, 0.3f}, SlowCase{"stopped_at_negative_phase", 0.0f, -6.0f, -0.25f},
                      SlowCase{"far_below_threshold", 1.0f, -20.0f, 0.7f},
                      SlowCase{"just_below_threshold", 1.0f, -13.5f, 0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorPlain, PhaseOffsetChangeShiftsThePhaseOverTheBlock) {
    auto slot = built_slot(sine);
    OscState moved, reference;
    moved.slot = reference.slot = slot.get();
    const F4 pitch(std::log2(100.0f / 48000.0f));
    F4 a[kFrames], b[kFrames];
    // During this block the offset glides from 0 to 0.25, so a and b differ by design and are not
    // compared.
    read_plain(moved, pitch, F4(0.25f), a);
    read_plain(reference, pitch, F4(0.0f), b);
    // After one block the offset is fully applied: same output as a phase shift.
    reference.phase = reference.phase + F4(0.25f);
    // The offset is a target level, not a step added per call: repeating 0.25 must add nothing, or
    // this block would run a further quarter cycle ahead.
    read_plain(moved, pitch, F4(0.25f), a);
    read_plain(reference, pitch, F4(0.0f), b);
    for (int n = 0; n < kFrames; ++n) EXPECT_NEAR(a[n][0], b[n][0], 1e-4f) << n;
}

TEST(OscillatorPlain, NonFiniteInputsNeitherPoisonTheStateNorLeaveTheRange) {
    auto slot = built_slot(sawtooth);
    OscState s;
    s.slot = slot.get();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    F4 block[kFrames];
    // Lane by lane: NaN pitch, huge pitch with a huge offset, hugely negative pitch, and one
    // ordinary lane that the others must not disturb.
    read_plain(s, F4(nan, 1e30f, -1e30f, -6.0f), F4(0.0f, 1e20f, 0.0f, 0.0f), block);
    read_plain(s, F4(-6.0f), F4(0.0f), block);
    // In the previous call lane 1 still had to travel from offset 1e20 back to 0. This block
    // starts from settled offsets, and its output is the one checked.
    read_plain(s, F4(-6.0f), F4(0.0f), block);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(std::isfinite(s.phase[lane])) << lane;
        // The bound leaves room for the overshoot a band-limited sawtooth shows beside its jump. A
        // NaN fails this comparison as well.
        for (const F4& v : block) EXPECT_LE(std::fabs(v[lane]), 1.2f) << lane;
    }
}

// --- Phase-modulated core ------------------------------------------------

// A modulation that is constant shifts the phase; one that ramps by alpha
// per sample raises the frequency by alpha. Either way the result equals the
// plain core given the same shift or a phase offset change of 16 alpha.
struct ModulationCase {
    const char* name;
    float constant;
    float slope;   // added per sample, starting from prev_modulation = constant
};

class OscillatorPhaseModulatedTest : public ::testing::TestWithParam<ModulationCase> {};

TEST_P(OscillatorPhaseModulatedTest, MatchesThePlainCore) {
    const ModulationCase& c = GetParam();
    auto slot = built_slot(sawtooth);
    OscState pm, plain;
    pm.slot = plain.slot = slot.get();
    pm.phase = F4(0.1f, 0.4f, -0.3f, 0.9f);
    plain.phase = pm.phase + F4(c.constant);
    // Without this the first sample would see the modulation jump from its old value to the
    // constant, which reads as a burst of frequency and not as a plain phase shift.
    pm.prev_modulation = F4(c.constant);
    const F4 pitch(std::log2(300.0f / 48000.0f), std::log2(2000.0f / 48000.0f), std::log2(30.0f / 48000.0f),
                   std::log2(5000.0f / 48000.0f));

    F4 modulation[kFrames], a[kFrames], b[kFrames];
    // Uses n + 1 because the ramp starts from prev_modulation: the first sample is already one
    // slope away, and the last reaches slope * kFrames.
    for (int n = 0; n < kFrames; ++n) modulation[n] = F4(c.constant + c.slope * static_cast<float>(n + 1));
    read_phase_modulated(pm, pitch, F4(0.0f), modulation, a);
    // Spread over the block, this offset change adds slope to the increment of each sample, the
    // same as the ramp does.
    read_plain(plain, pitch, F4(c.slope * kFrames), b);
    for (int n = 0; n < kFrames; ++n)
        for (int lane = 0; lane < 4; ++lane) ASSERT_NEAR(a[n][lane], b[n][lane], 2e-4f) << c.name << " " << n;
    // The phase advances by the unmodulated increment only.
    for (int lane = 0; lane < 4; ++lane) {
        // The plain core has absorbed both the shift and the offset into its phase, so they are
        // taken off again before comparing.
        const float expected = plain.phase[lane] - c.constant - c.slope * kFrames;
        // std::remainder measures to the nearest whole cycle, so phases of 0.99999 and 0.00001
        // count as close.
        EXPECT_NEAR(std::remainder(pm.phase[lane] - expected, 1.0f), 0.0f, 1e-5f) << lane;
        EXPECT_EQ(pm.prev_modulation[lane], modulation[kFrames - 1][lane]);
    }
}

// In the cancelling case lane 0 has an increment of 300 / 48000 = 0.00625, so its net movement is
// zero, while lane 2 (0.000625) runs backwards through the table.
INSTANTIATE_TEST_SUITE_P(Modulations, OscillatorPhaseModulatedTest,
                         ::testing::Values(ModulationCase{"zero", 0.0f, 0.0f},
                                           ModulationCase{"constant", 0.25f, 0.0f},
                                           ModulationCase{"negative_constant", -0.4f, 0.0f},
                                           ModulationCase{"ramp", 0.0f, 0.003f},
                                           ModulationCase{"ramp_cancelling_the_increment", 0.0f, -0.00625f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorPhaseModulated, ZeroModulationEqualsThePlainCoreOverManyBlocks) {
    auto slot = built_slot(sawtooth);
    OscState pm, plain;
    pm.slot = plain.slot = slot.get();
    const F4 pitch(-9.0f, -7.0f, -5.5f, -4.0f);
    const F4 zero[kFrames] = {};
    F4 a[kFrames], b[kFrames];
    for (int block = 0; block < 200; ++block) {
        // Climbs in steps of 0.01 up to 0.06 and then drops back to 0, so both cores meet small
        // forward and larger backward offset changes.
        const F4 offset(0.01f * static_cast<float>(block % 7));
        read_phase_modulated(pm, pitch, offset, zero, a);
        read_plain(plain, pitch, offset, b);
        for (int n = 0; n < kFrames; ++n)
            for (int lane = 0; lane < 4; ++lane) ASSERT_NEAR(a[n][lane], b[n][lane], 2e-4f) << block;
    }
}

// --- Window-synced core --------------------------------------------------

struct SyncCase {
    const char* name;
    // A plain factor, while ratio_exponent is its base-2 logarithm: the octave case holds 2 and 1,
    // the same ratio, so nothing ramps.
    float prev_ratio;
    float ratio_exponent;
};

class OscillatorWindowSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(OscillatorWindowSyncTest, ReadsBAtTheRatioUnderARaisedCosineWindow) {
    const SyncCase& c = GetParam();
    auto slot_a = built_slot(sawtooth);
    auto slot_b = built_slot(sine);
    OscState a, b;
    a.slot = slot_a.get();
    b.slot = slot_b.get();
    a.phase = F4(0.1f, 0.6f, -0.2f, 0.95f);
    b.prev_ratio = F4(c.prev_ratio);
    const float master_pitch = std::log2(200.0f / 48000.0f);
    const double u = static_cast<double>(exp2_accurate(F4(master_pitch))[0]);
    const double ratio = static_cast<double>(exp2_accurate(F4(c.ratio_exponent))[0]);

    F4 out[kFrames];
    read_window_synced(b, F4(master_pitch), F4(0.0f), F4(c.ratio_exponent), a, out);
    for (int lane = 0; lane < 4; ++lane) {
        // Read after the call, so the test also relies on the synced read leaving A's phase where
        // it was.
        double phi = a.phase[lane];
        for (int n = 0; n < kFrames; ++n) {
            // Brings -0.2 to 0.8 and handles the wrap inside the block: the lane starting at 0.95
            // passes 1 at n = 12.
            phi -= std::floor(phi);
            // The ratio glides linearly and arrives on the last sample; going from 1 to 2 over 16
            // frames, the first sample already uses 1.0625.
            const double r = c.prev_ratio + (ratio - c.prev_ratio) * (n + 1) / kFrames;
            // Zero at the wrap of A's phase and one at mid-cycle, which hides the jump B makes
            // when the cycle restarts.
            const double window = 0.5 - 0.5 * std::cos(kTwoPi * phi);
            // B is stretched about mid-cycle: at phi = 0.5 it reads its own 0.5 for whatever
            // ratio, and at ratio 2 a phi of 0.25 reads phase 0.
            const double expected = std::sin(kTwoPi * ((phi - 0.5) * r + 0.5)) * window;
            ASSERT_NEAR(out[n][lane], expected, 2e-3) << c.name << " lane " << lane << " n " << n;
            phi += u;
        }
        EXPECT_FLOAT_EQ(b.prev_ratio[lane], static_cast<float>(ratio));
    }
    EXPECT_EQ(b.phase[0], 0.0f);   // B keeps no phase of its own here
}

INSTANTIATE_TEST_SUITE_P(Ratios, OscillatorWindowSyncTest,
                         ::testing::Values(SyncCase{"unity", 1.0f, 0.0f}, SyncCase{"octave", 2.0f, 1.0f},
                                           SyncCase{"ramp_up_an_octave", 1.0f, 1.0f},
                                           SyncCase{"ramp_down", 3.0f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorWindowSync, RatioOneGivesAWindowedCopyOfB) {
    auto slot_a = built_slot(sine);
    auto slot_b = built_slot(sawtooth);
    OscState a, b;
    a.slot = slot_a.get();
    b.slot = slot_b.get();
    // Walk A through a whole cycle: B at ratio 1 follows A's phase exactly.
    const float master_pitch = std::log2(1.0f / 512.0f);
    F4 out[kFrames];
    for (int block = 0; block < 32; ++block) {
        read_window_synced(b, F4(master_pitch), F4(0.0f), F4(0.0f), a, out);
        for (int n = 0; n < kFrames; ++n) {
            const double phi = std::fmod(a.phase[0] + n / 512.0, 1.0);
            // Takes the table entry below the phase without interpolating; the wide tolerance
            // below absorbs the difference.
            const int index = static_cast<int>(phi * kTableSize);
            const double window = 0.5 - 0.5 * std::cos(kTwoPi * phi);
            ASSERT_NEAR(out[n][0], slot_b->table->levels[0][index] * window, 2e-2) << block << " " << n;
        }
        F4 ignored[kFrames];
        // A moves on only through this call. It has to follow the synced read, which needs A's
        // phase from the start of the block.
        read_plain(a, F4(master_pitch), F4(0.0f), ignored);
    }
}

// --- Noise ---------------------------------------------------------------

struct NoiseCase {
    const char* name;
    std::uint8_t brown, highpass, lowpass;
    float bound;
};

class NoiseRangeTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseRangeTest, StaysWithinRangeAndVaries) {
    const NoiseCase& c = GetParam();
    NoiseSettings settings;
    settings.brown = c.brown;
    settings.highpass = c.highpass;
    settings.lowpass = c.lowpass;
    // The coefficient for 2000 Hz at 48 kHz: x is about 0.131, and x / (1 + x) about 0.116.
    const float x = std::numbers::pi_v<float> * 2000.0f / 48000.0f;
    settings.color_coefficient = x / (1.0f + x);
    settings.set_sample_rate(48000.0f, 0);
    RandomStream random;
    NoiseState s;
    s.settings = &settings;
    s.reset(random);
    double sum = 0.0, squares = 0.0;
    int count = 0;
    F4 block[kFrames];
    for (int b = 0; b < 3000; ++b) {
        read_noise(s, random, block);
        for (const F4& v : block)
            for (int lane = 0; lane < 4; ++lane) {
                ASSERT_TRUE(std::isfinite(v[lane]));
                ASSERT_LE(std::fabs(v[lane]), c.bound) << c.name;
                sum += v[lane];
                squares += static_cast<double>(v[lane]) * v[lane];
                ++count;
            }
    }
    // Variance is the mean square less the squared mean, so an output stuck at 0.5 gives 0.25 -
    // 0.25 = 0 and fails even though it is within range.
    const double mean = sum / count;
    EXPECT_GT(squares / count - mean * mean, 1e-6) << c.name;
}

// A one-pole low-pass of values in [-1, 1) stays there; the high-pass is the
// input minus that; the leaky brown integrator is bounded by
// gain * decay / (1 - decay), about 120, and in practice far below.
INSTANTIATE_TEST_SUITE_P(Filters, NoiseRangeTest,
                         ::testing::Values(NoiseCase{"white", 0, 0, 0, 1.0f}, NoiseCase{"lowpass", 0, 0, 1, 1.0f},
                                           NoiseCase{"highpass", 0, 1, 0, 2.0f},
                                           NoiseCase{"band", 0, 1, 1, 2.0f}, NoiseCase{"brown", 1, 0, 0, 10.0f},
                                           NoiseCase{"brown_filtered", 1, 1, 1, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

class NoiseHoldTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NoiseHoldTest, HoldLengthFollowsTheOversamplingIndex) {
    const std::uint32_t os = GetParam();
    const int hold = 1 << os;
    NoiseSettings settings;
    // The rate grows with the hold length, so fresh values still arrive 48000 times a second:
    // index 2 holds for 4 samples at 192 kHz.
    settings.set_sample_rate(48000.0f * static_cast<float>(hold), os);
    ASSERT_EQ(settings.hold_length, hold);
    RandomStream random;
    NoiseState s;
    s.settings = &settings;
    s.reset(random);

    std::vector<float> x;
    F4 block[kFrames];
    for (int b = 0; b < 40; ++b) {
        read_noise(s, random, block);
        for (const F4& v : block) x.push_back(v[2]);
    }
    // Straight ramps of `hold` samples, each ending on a fresh value: the
    // slope may change only where a hold period starts, and does there.
    int knots = 0;
    for (std::size_t k = 2; k < x.size(); ++k) {
        // Second difference, zero along a straight line. At the first sample of a new ramp it
        // compares the new slope with the old one.
        const float bend = (x[k] - x[k - 1]) - (x[k - 1] - x[k - 2]);
        if (k % static_cast<std::size_t>(hold) != 0) {
            ASSERT_NEAR(bend, 0.0f, 1e-5f) << "sample " << k;
        } else if (std::fabs(bend) > 1e-5f) {
            ++knots;
        }
    }
    // A tenth is left for neighbouring ramps whose slopes happen to agree. With a hold of 4, the
    // 640 samples need more than 144 knots out of 159 possible.
    EXPECT_GT(knots, static_cast<int>(x.size()) / hold * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Oversampling, NoiseHoldTest, ::testing::Values(0u, 1u, 2u));

TEST(Noise, ResetDrawsFreshValuesAndClearsFilters) {
    NoiseSettings settings;
    settings.set_sample_rate(48000.0f, 0);
    // Brown noise is switched on so that its integrator holds something for the reset to clear.
    settings.brown = 1;
    RandomStream random;
    NoiseState s;
    s.settings = &settings;
    s.reset(random);
    F4 block[kFrames];
    for (int b = 0; b < 10; ++b) read_noise(s, random, block);
    const F4 before = s.value;
    // The stream is not restarted, so this reset draws later values than the first one did; that
    // is why they must differ from before.
    s.reset(random);
    EXPECT_EQ(s.hold_counter, 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(s.brown[lane], 0.0f);
        EXPECT_NE(s.value[lane], before[lane]);
        EXPECT_GE(s.value[lane], -1.0f);
        EXPECT_LT(s.value[lane], 1.0f);
    }
}

// --- Random generator ----------------------------------------------------

TEST(RandomGenerator, DrawsUniformValuesInTwoToFourOnIndependentLanes) {
    constexpr int kDraws = 40000, kBuckets = 8;
    int histogram[4][kBuckets] = {};
    double lag_product = 0.0;
    RandomStream random;
    F4 previous = random.next_2_4();
    for (int i = 0; i < kDraws; ++i) {
        const F4 r = random.next_2_4();
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_GE(r[lane], 2.0f);
            ASSERT_LT(r[lane], 4.0f);
            // Maps [2, 4) onto buckets 0 to 7: 3.3 gives 1.3 * 4 = 5.2, bucket 5. The range checks
            // above keep the index inside the array.
            ++histogram[lane][static_cast<int>((r[lane] - 2.0f) * (kBuckets / 2))];
        }
        EXPECT_NE(r[0], r[1]);
        // Subtracting 3 centres the values on zero, so the products of unrelated draws average out
        // to about zero.
        lag_product += static_cast<double>(r[0] - 3.0f) * (previous[0] - 3.0f);
        previous = r;
    }
    for (int lane = 0; lane < 4; ++lane)
        for (int b = 0; b < kBuckets; ++b)
            EXPECT_NEAR(histogram[lane][b], kDraws / kBuckets, kDraws / kBuckets * 0.05) << lane << " " << b;
    // Uniform on [-1, 1) has variance 1/3; successive draws must not correlate.
    EXPECT_LT(std::fabs(lag_product / kDraws), 0.01);

    for (int i = 0; i < 1000; ++i) {
        const float r = random.next_scalar_2_4();
        ASSERT_GE(r, 2.0f);
        ASSERT_LT(r, 4.0f);
    }
}

// Renders repeat sample for sample: a fresh stream and a restarted one draw
// what the first draws of any other stream were.
TEST(RandomGenerator, FreshAndRestartedStreamsRepeatTheFirstDraws) {
    RandomStream used;
    std::vector<float> first;
    // Even steps take a scalar draw and odd steps lane 1 or 3 of a vector draw, so the repeat also
    // covers how the two kinds of draw interleave.
    for (int i = 0; i < 100; ++i) first.push_back(i % 2 ? used.next_2_4()[i % 4] : used.next_scalar_2_4());
    used.restart();
    RandomStream fresh;
    for (int i = 0; i < 100; ++i) {
        // Must make the same kind of draw at each step as the recording loop; the conditional runs
        // just one of its two calls, so the streams stay aligned.
        EXPECT_EQ(i % 2 ? used.next_2_4()[i % 4] : used.next_scalar_2_4(), first[i]) << i;
        EXPECT_EQ(i % 2 ? fresh.next_2_4()[i % 4] : fresh.next_scalar_2_4(), first[i]) << i;
    }
}


TEST(OscillatorPlain, AdvancingWithoutReadingMovesThePhaseAsReadingDoes) {
    auto slot = built_slot(sine);
    OscState read, skipped;
    read.slot = skipped.slot = slot.get();
    // The last lane lies above -2, where the plain read is silent, yet its phase has to advance
    // all the same.
    const F4 pitch(-6.0f, -3.5f, -9.0f, -1.2f);
    F4 out[kFrames];
    for (int b = 0; b < 50; ++b) {
        const F4 offset(0.01f * static_cast<float>(b));
        read_plain(read, pitch, offset, out);
        advance_plain(skipped, pitch, offset);
        for (int lane = 0; lane < 4; ++lane) {
            // Compared exactly: over 50 blocks even a rounding difference between the two routes
            // would show.
            ASSERT_EQ(read.phase[lane], skipped.phase[lane]) << b;
            ASSERT_EQ(read.prev_phase_offset[lane], skipped.prev_phase_offset[lane]) << b;
        }
    }
}

} // namespace
} // namespace Morvane
