/*
 * Checks the real FFT against slow reference transforms in double precision, then the wavetable
 * build that depends on it, and last the choice of a level for a pitch. The build tests feed in
 * one cycle of kTableSize samples and read the level and integral rows back, partly through a
 * forward transform that shows which harmonics are left. The choice tests set a slot's frequency
 * scale and oversampling and compare the level picked for each of four lanes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/oscillators/real_fft.h"
#include "engine/oscillators/wavetable.h"

namespace Morvane {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Reference DFT in double: X[k] = sum x[n] e^(-2*pi*i*k*n/N), k = 0..N/2.
std::vector<std::complex<double>> direct_dft(const std::vector<float>& x) {
    const std::size_t n = x.size();
    // The input is real, so the bins above n / 2 mirror the lower ones as conjugates and can be
    // left out.
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum;
        // The phase repeats every n steps, so k * i is reduced modulo n first. That keeps the
        // angle within one turn and the reference accurate for large sizes.
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<double>(x[i]) * std::polar(1.0, -kTwoPi * static_cast<double>((k * i) % n) / n);
        out[k] = sum;
    }
    return out;
}

// Reference unnormalised inverse of a half spectrum in the packed layout.
std::vector<double> direct_inverse(const std::vector<float>& s) {
    const std::size_t n = s.size();
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The packed layout holds the real DC value in s[0] and the real value of bin n / 2 in
        // s[1]. That bin alternates in sign from sample to sample.
        double sum = s[0] + s[1] * ((i & 1) ? -1.0 : 1.0);
        for (std::size_t k = 1; k < n / 2; ++k) {
            const double angle = kTwoPi * static_cast<double>((k * i) % n) / n;
            // The factor 2 stands for the mirrored bin that the half spectrum leaves out. The
            // bracket is the real part of (re + i im) times e^(i angle).
            sum += 2.0 * (s[2 * k] * std::cos(angle) - s[2 * k + 1] * std::sin(angle));
        }
        out[i] = sum;
    }
    return out;
}

std::vector<float> random_floats(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& f : v) f = dist(gen);
    return v;
}

class RealFftTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RealFftTest, ForwardMatchesDirectDft) {
    const std::size_t n = GetParam();
    const RealFft fft(n);
    const std::vector<float> x = random_floats(n, 1);
    // The n / 2 + 1 bins fit into n floats because the first and last have no imaginary part.
    std::vector<float> spectrum(n);
    fft.forward(x.data(), spectrum.data());

    const auto expected = direct_dft(x);
    // Rounding error grows with the number of terms summed, so the limit scales with n: about
    // 0.004 for 2048.
    const double tolerance = 2e-6 * static_cast<double>(n);
    EXPECT_NEAR(spectrum[0], expected[0].real(), tolerance);
    EXPECT_NEAR(spectrum[1], expected[n / 2].real(), tolerance);
    for (std::size_t k = 1; k < n / 2; ++k) {
        ASSERT_NEAR(spectrum[2 * k], expected[k].real(), tolerance) << "re " << k;
        ASSERT_NEAR(spectrum[2 * k + 1], expected[k].imag(), tolerance) << "im " << k;
    }
}

TEST_P(RealFftTest, BackwardMatchesDirectInverseAndRunsInPlace) {
    const std::size_t n = GetParam();
    const RealFft fft(n);
    // Any n floats form a valid packed spectrum, so random values will do as input.
    std::vector<float> spectrum = random_floats(n, 2);
    // This has to come before the transform, which overwrites spectrum with its output.
    const std::vector<double> expected = direct_inverse(spectrum);

    std::vector<float> work(n);
    fft.backward(spectrum.data(), spectrum.data(), work.data());
    const double tolerance = 4e-6 * static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(spectrum[i], expected[i], tolerance) << i;
}

TEST_P(RealFftTest, ForwardThenBackwardGivesSizeTimesInput) {
    const std::size_t n = GetParam();
    const RealFft fft(n);
    const std::vector<float> x = random_floats(n, 3);
    std::vector<float> spectrum(n), back(n), work(n);
    fft.forward(x.data(), spectrum.data());
    fft.backward(spectrum.data(), back.data(), work.data());
    // Neither direction scales, so a round trip multiplies by n: a sample of 0.5 comes back as 2
    // for size 4. The log2(n) factor in the limit allows for error added by each FFT stage.
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], static_cast<float>(n) * x[i], 2e-6 * static_cast<double>(n) * std::log2(n)) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealFftTest, ::testing::Values(4, 32, 2048));

TEST(RealFft, RejectsSizesThatAreNotPowersOfTwo) {
    // 2 is a power of two but still too small; 4, used in the size list above, is accepted.
    EXPECT_THROW(RealFft(2), std::invalid_argument);
    EXPECT_THROW(RealFft(48), std::invalid_argument);
    EXPECT_EQ(wavetable_fft().size(), 2048u);
}

// --- Table build ---------------------------------------------------------

std::unique_ptr<WavetableSlot> make_slot() { return std::make_unique<WavetableSlot>(); }
std::unique_ptr<Wavetable> make_table() { return std::make_unique<Wavetable>(); }

// Samples f at phases 0 up to 2047/2048. Phase 1 is left out because it is the first sample of the
// next cycle. Lambdas passed here must not capture, or they would not convert to a function
// pointer.
std::vector<float> cycle(double (*f)(double phase)) {
    std::vector<float> v(kTableSize);
    for (int i = 0; i < kTableSize; ++i) v[i] = static_cast<float>(f(static_cast<double>(i) / kTableSize));
    return v;
}

// Spectrum of one level row, scaled back to the input's amplitudes.
std::vector<float> level_spectrum(const float* row) {
    std::vector<float> s(kTableSize);
    wavetable_fft().forward(row, s.data());
    return s;
}

TEST(Wavetable, ValueInitialisedSlotIsSilent) {
    auto slot = make_slot();
    for (int level = 0; level < kWaveLevels; ++level)
        for (int i = 0; i <= kTableSize; ++i) {
            // The loop runs to kTableSize inclusive, so the guard float after the last sample is
            // checked as well.
            ASSERT_EQ(slot->table->levels[level][i], 0.0f);
            ASSERT_EQ(slot->table->integrated[level][i], 0.0f);
        }
    // This is the constant of the level formula with nothing added, as for a scale of 1 and no
    // oversampling.
    EXPECT_EQ(slot->level_offset, 11.5f);
}

TEST(Wavetable, LevelZeroReproducesTheCycleWithoutDc) {
    auto slot = make_table();
    const auto input = cycle([](double p) { return 0.25 + 0.8 * std::sin(kTwoPi * p) - 0.3 * std::cos(kTwoPi * 5 * p); });
    build_wavetable(*slot, input.data(), false);
    for (int i = 0; i < kTableSize; ++i) ASSERT_NEAR(slot->levels[0][i], input[i] - 0.25f, 2e-6f) << i;
    // The guard float repeats sample 0, so code that reads samples i and i + 1 needs no wrap at i
    // = 2047.
    EXPECT_EQ(slot->levels[0][kTableSize], slot->levels[0][0]);
}

// Tables are allocated without clearing: the build must leave no float,
// guard floats included, as it found it.
TEST(Wavetable, BuildWritesEveryFloatOfTheTable) {
    for (bool integrate : {false, true}) {
        auto table = make_table();
        // Both members decay to the same row pointer type, which lets one loop cover them.
        for (auto* rows : {table->levels, table->integrated})
            for (int level = 0; level < kWaveLevels; ++level)
                std::fill(rows[level], rows[level] + kLevelStride, std::numeric_limits<float>::quiet_NaN());
        const auto saw = cycle([](double p) { return 1.0 - 2.0 * p; });
        build_wavetable(*table, saw.data(), integrate);
        for (auto* rows : {table->levels, table->integrated})
            for (int level = 0; level < kWaveLevels; ++level)
                for (int i = 0; i < kLevelStride; ++i) ASSERT_FALSE(std::isnan(rows[level][i])) << level << " " << i;
    }
}

// An impulse has every harmonic at equal strength, so each level's spectrum
// shows exactly where it is cut.
struct LevelCut {
    int level;
    // Level 4 keeps 2048 >> 2 = 512 values, which is 256 pairs. The first pair is not a harmonic,
    // so harmonic 255 is the last one kept.
    int highest_harmonic;   // 0: silent
};

class WavetableLevelTest : public ::testing::TestWithParam<LevelCut> {};

TEST_P(WavetableLevelTest, KeepsHarmonicsUpToItsCutAndNoneAbove) {
    // Static, so the table is built once and shared by all the level cases, which only read it.
    static const std::unique_ptr<Wavetable> slot = [] {
        auto s = make_table();
        std::vector<float> impulse(kTableSize, 0.0f);
        impulse[0] = static_cast<float>(kTableSize);
        build_wavetable(*s, impulse.data(), false);
        return s;
    }();
    const auto [level, highest] = GetParam();
    const std::vector<float> s = level_spectrum(slot->levels[level]);
    // Each harmonic of the impulse is (2048, 0) before the build's 1/2048 scale.
    for (int k = 1; k < kTableSize / 2; ++k) {
        const float expected = k <= highest ? static_cast<float>(kTableSize) : 0.0f;
        ASSERT_NEAR(s[2 * k], expected, 2e-2f) << "level " << level << " harmonic " << k;
    }
    if (highest == 0) {
        for (int i = 0; i <= kTableSize; ++i) {
            // A silent level must be exactly zero, not merely small.
            ASSERT_EQ(slot->levels[level][i], 0.0f);
            ASSERT_EQ(slot->integrated[level][i], 0.0f);
        }
    }
}

// Level 2e keeps 2048 >> e spectrum values, level 2e + 1 about 1/sqrt(2) of
// that; the highest harmonic kept is half the kept values.
INSTANTIATE_TEST_SUITE_P(Cuts, WavetableLevelTest,
                         ::testing::Values(LevelCut{0, 1023}, LevelCut{1, 722}, LevelCut{2, 511},
                                           LevelCut{3, 360}, LevelCut{4, 255}, LevelCut{9, 44},
                                           LevelCut{14, 7}, LevelCut{17, 2}, LevelCut{18, 1},
                                           LevelCut{19, 0}, LevelCut{20, 0}, LevelCut{21, 0}));

TEST(Wavetable, IntegratedRowIsTheRunningIntegralOverOneCycle) {
    auto slot = make_table();
    const auto sine = cycle([](double p) { return std::sin(kTwoPi * p); });
    build_wavetable(*slot, sine.data(), false);
    const float* integral = slot->integrated[0];
    // The positive half cycle of a unit sine covers 1/pi in cycle units.
    EXPECT_NEAR(integral[kTableSize / 2 - 1], 1.0 / std::numbers::pi, 1e-4);
    // The last sample closes the cycle, and without DC the whole cycle sums to zero.
    EXPECT_NEAR(integral[kTableSize - 1], 0.0, 1e-6);
    // The guard repeats the first entry instead of carrying the sum on, which fits because the
    // integral is periodic.
    EXPECT_EQ(integral[kTableSize], integral[0]);
}

TEST(Wavetable, IntegratingBuildHoldsTheCycleIntegralWithoutDc) {
    auto slot = make_table();
    // DC in the input must not turn into a ramp.
    const auto input = cycle([](double p) { return 0.7 + std::sin(kTwoPi * 3 * p); });
    build_wavetable(*slot, input.data(), true);
    // An integral is fixed only up to a constant; the build must pick the one that gives a mean of
    // zero.
    double mean = 0.0;
    for (int i = 0; i < kTableSize; ++i) {
        // d/dtheta of -cos(3 theta) / 3 is sin(3 theta).
        const double expected = -std::cos(kTwoPi * 3 * i / kTableSize) / 3.0;
        ASSERT_NEAR(slot->levels[0][i], expected, 2e-6) << i;
        mean += slot->levels[0][i];
    }
    EXPECT_NEAR(mean / kTableSize, 0.0, 1e-7);
    for (int level = 0; level < kWaveLevels; ++level) {
        EXPECT_EQ(slot->integrated[level][kTableSize], slot->integrated[level][0]) << level;
        // Each level's own running integral must close as well, or it would step at every wrap of
        // the cycle.
        EXPECT_NEAR(slot->integrated[level][kTableSize - 1], 0.0f, 1e-6f) << level;
    }
}

TEST(Wavetable, RebuildReplacesEveryLevel) {
    auto slot = make_table();
    const auto saw = cycle([](double p) { return 1.0 - 2.0 * p; });
    const auto sine = cycle([](double p) { return std::sin(kTwoPi * p); });
    build_wavetable(*slot, saw.data(), false);
    build_wavetable(*slot, sine.data(), false);
    // Level 18 still holds harmonic 1, so a pure sine looks the same in levels 0 to 18, while 19
    // and above are silent. Leftover saw harmonics would show as a difference.
    for (int level = 0; level <= 18; ++level)
        for (int i = 0; i < kTableSize; i += 64)
            ASSERT_NEAR(slot->levels[level][i], sine[i], 2e-6f) << level << " " << i;
}

// --- Level choice ----------------------------------------------------------

struct LevelChoice {
    const char* name;
    float pitch;
    // Multiplies the frequency, so 4 raises the pitch by two octaves and the level by four.
    float frequency_scale;
    // Counted in octaves: 1 raises the level by two, which cancels the lower pitch value of the
    // same note at twice the sample rate.
    std::uint32_t oversampling;
    // 440 Hz at 48 kHz is a pitch of about -6.77. Adding 11.5 gives 4.73 and doubling gives 9.46,
    // so level 9. Results outside 0 to 21 are clamped.
    std::int32_t expected;
};

class WaveLevelChoiceTest : public ::testing::TestWithParam<LevelChoice> {};

TEST_P(WaveLevelChoiceTest, PicksTheLevelForThePitch) {
    const LevelChoice& c = GetParam();
    auto slot = make_slot();
    slot->set_frequency_scale(c.frequency_scale);
    slot->set_oversampling(c.oversampling);
    // The logarithm of a zero or negative scale is not finite, so the slot must replace it before
    // it reaches the level calculation.
    EXPECT_TRUE(std::isfinite(slot->level_offset));
    std::int32_t levels[4];
    choose_wave_levels(*slot, F4(c.pitch), levels);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(levels[lane], c.expected) << c.name;
}

// 2^pitch cycles per sample; level = trunc(2 * (pitch + log2(scale) + os + 11.5)).
INSTANTIATE_TEST_SUITE_P(
    Pitches, WaveLevelChoiceTest,
    ::testing::Values(LevelChoice{"a440_at_48k", std::log2(440.0f / 48000.0f), 1.0f, 0, 9},
                      LevelChoice{"a440_at_96k", std::log2(440.0f / 96000.0f), 1.0f, 1, 9},
                      LevelChoice{"ratio_two_octave_up", std::log2(440.0f / 48000.0f), 4.0f, 0, 13},
                      LevelChoice{"very_low", -20.0f, 1.0f, 0, 0},
                      LevelChoice{"near_nyquist", -1.2f, 1.0f, 0, 20},
                      LevelChoice{"above_nyquist", 3.0f, 1.0f, 0, 21},
                      LevelChoice{"stopped", -6.0f, 0.0f, 0, 0},
                      LevelChoice{"negative_ratio", -6.0f, -1.0f, 0, 0},
                      LevelChoice{"nan_pitch", std::numeric_limits<float>::quiet_NaN(), 1.0f, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wavetable, LanesChooseTheirLevelsIndependently) {
    auto slot = make_slot();
    std::int32_t levels[4];
    // Unclamped, these pitches give -17, 11, 17 and 23, so the outer two lanes test the clamp
    // while the inner two do not.
    choose_wave_levels(*slot, F4(-20.0f, -6.0f, -3.0f, 0.0f), levels);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 11);
    EXPECT_EQ(levels[2], 17);
    EXPECT_EQ(levels[3], 21);
}

} // namespace
} // namespace Morvane
