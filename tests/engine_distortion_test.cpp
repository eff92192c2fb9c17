#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/effects/distortion.h"
#include "engine/units.h"

namespace Morvane {
namespace {

using test::EffectInputs;
using test::Stereo;

constexpr std::int32_t kSoft = 0, kHard = 1, kFold = 2, kCrush = 3, kSampleAndHold = 4;
constexpr float kDbToLog2 = units::kDbToLog2Gain;

// A distortion reading its drive and output gain from its own inputs.
struct Rig {
    EffectInputs in;
    Distortion effect{in.values.data()};

    Rig(std::int32_t mode, float drive, float log2_output = 0.0f, float rate = 48000.0f) {
        in.value(ModDestination::DistortGain).base = drive;
        in.value(ModDestination::DistortOutput).base = log2_output;
        effect.set_sample_rate(rate);
        effect.set_mode(mode);
    }
    Stereo run(const Stereo& s) { return test::run(effect, in, s); }
};

Stereo constant(std::size_t frames, float x) { return Stereo(frames * 2, x); }

// Interleaved stereo from one function of the frame, on both channels.
Stereo signal(std::size_t frames, const std::function<float(std::size_t)>& f) {
    Stereo s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = f(i);
    return s;
}

Stereo concat(Stereo a, const Stereo& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The antiderivative-differenced output from the shaper f and its
// antiderivative F, in double precision: the reference the effect must follow.
double differenced(double u0, double u1, const std::function<double(double)>& f,
                   const std::function<double(double)>& F) {
    const double step = u1 - u0;
    return std::abs(step) < 1e-4 ? f(u1) : (F(u1) - F(u0)) / step;
}

struct Knee {
    double k, c, offset;
    double f(double u) const {
        const double a = std::abs(u);
        if (a <= k) return u;
        const double t = a - k;
        return std::copysign(k + t / std::sqrt(1.0 + c * c * t * t), u);
    }
    double F(double u) const {
        const double a = std::abs(u);
        if (a <= k) return 0.5 * u * u;
        const double t = a - k;
        return k * a - offset + std::sqrt(1.0 + c * c * t * t) / (c * c);
    }
};
constexpr Knee kSoftKnee{0.6, 2.5, 0.34};
constexpr Knee kHardKnee{0.95, 20.0, 0.45375};

double staircase(double u) { return std::copysign(std::floor(std::abs(u) + 0.5), u); }
double staircase_integral(double u) {
    const double b = std::max(std::abs(u) - 0.5, 0.0);
    const double h = std::floor(b);
    return h * (h + 1.0) / 2.0 + (h + 1.0) * (b - h);
}

// ---------------------------------------------------------------------------

struct LinearCase {
    std::int32_t mode;
    float drive, amplitude, log2_output;
};

// Below the knee the differenced identity is the mean of the two inputs (the
// shaper itself where the step is tiny): no distortion at all.
TEST(DistortionShapes, SoftAndHardAreTransparentBelowTheirKnees) {
    const LinearCase cases[] = {
        {kSoft, 4.0f, 0.59f, 0.0f},  {kSoft, 8.0f, 0.037f, -1.0f}, {kSoft, 0.0f, 9.5f, 0.0f},
        {kHard, 4.0f, 0.94f, 0.0f},  {kHard, 6.0f, 0.23f, 1.0f},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drive " << c.drive);
        Rig rig(c.mode, c.drive, c.log2_output);
        const Stereo in = test::sine(2048, 440.0, 48000.0, c.amplitude);
        const Stereo out = rig.run(in);
        const float gain = std::exp2(c.drive - 4.0f), out_gain = std::exp2(c.log2_output);
        float previous = 0.0f;
        for (std::size_t i = 0; i < test::frames_of(in); ++i) {
            const float u = gain * in[2 * i];
            const float expected = (std::abs(u - previous) < 1e-4f ? u : 0.5f * (u + previous)) * out_gain;
            ASSERT_NEAR(out[2 * i], expected, 1e-6f) << "frame " << i;
            ASSERT_EQ(out[2 * i], out[2 * i + 1]);
            previous = u;
        }
    }
}

struct SteadyCase {
    std::int32_t mode;
    float drive, x;
    double expected;
    double tolerance;
};

// A constant input shows the shaper curve itself: the input gain 2^(d − 4)
// (1 at drive 4, 16 at drive 8), the knees, the fold and the level grid.
TEST(DistortionShapes, SteadyInputFollowsTheShaperCurve) {
    const SteadyCase cases[] = {
        {kSoft, 4.0f, 0.5f, 0.5, 1e-6},
        {kSoft, 8.0f, 0.03f, 0.48, 1e-6},
        {kSoft, 0.0f, 0.5f, 0.03125, 1e-6},
        {kSoft, 4.0f, 2.0f, kSoftKnee.f(2.0), 1e-6},
        {kSoft, 4.0f, -40.0f, kSoftKnee.f(-40.0), 1e-6},
        {kHard, 4.0f, 1.0f, kHardKnee.f(1.0), 1e-6},
        {kHard, 8.0f, 0.05f, 0.8, 1e-6},
        {kHard, 8.0f, -0.5f, kHardKnee.f(-8.0), 1e-6},
        {kFold, 4.0f, 0.5f, std::sin(0.5), 1e-4},
        {kFold, 8.0f, 0.05f, std::sin(0.8), 1e-4},
        {kFold, 8.0f, 0.3f, std::sin(4.8), 1e-4},
        {kFold, 4.0f, -2.5f, std::sin(-2.5), 1e-4},
        {kFold, 6.0f, 30.0f, std::sin(120.0), 1e-4},
        {kCrush, 8.0f, 0.3f, 0.5, 1e-6},        // 2 levels per unit
        {kCrush, 8.0f, -0.74f, -0.5, 1e-6},
        {kCrush, 0.0f, 0.3f, 154.0 / 512.0, 1e-6},   // 512 levels per unit
        {kCrush, 7.0f, 0.1f, 0.0, 1e-6},         // inside the dead zone of 4 levels
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drive " << c.drive << " x " << c.x);
        Rig rig(c.mode, c.drive);
        const Stereo out = rig.run(constant(64, c.x));
        EXPECT_NEAR(out[126], c.expected, c.tolerance);
        EXPECT_NEAR(out[127], c.expected, c.tolerance);
    }
}

TEST(DistortionShapes, SoftAndHardNeverExceedUnity) {
    for (std::int32_t mode : {kSoft, kHard}) {
        Rig rig(mode, 8.0f);
        const Stereo out = rig.run(test::noise(1024, 20.0f));
        EXPECT_LE(test::peak(out), 1.0f + 1e-6f) << "mode " << mode;
        EXPECT_GT(test::peak(out), 0.97f) << "mode " << mode;
    }
}

struct DifferencedCase {
    std::int32_t mode;
    float drive, amplitude;
    double hz;
};

// Across knees, signs and steps the output is the difference quotient of the
// antiderivative, to the precision the float inputs allow, also for slow
// signals, where the antiderivatives nearly cancel.
TEST(DistortionShapes, OutputIsTheDifferencedAntiderivative) {
    const DifferencedCase cases[] = {
        {kSoft, 6.0f, 0.5f, 440.0}, {kSoft, 8.0f, 0.5f, 3.0},   {kHard, 8.0f, 0.3f, 440.0},
        {kHard, 8.0f, 0.5f, 2.0},   {kFold, 8.0f, 0.4f, 440.0}, {kFold, 6.0f, 0.5f, 5.0},
        {kCrush, 5.0f, 0.5f, 440.0}, {kCrush, 0.0f, 0.5f, 3.0}, {kCrush, 2.0f, 0.9f, 60.0},
    };
    for (const DifferencedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drive " << c.drive << " hz " << c.hz);
        Rig rig(c.mode, c.drive);
        const Stereo in = test::sine(8192, c.hz, 48000.0, c.amplitude);
        const Stereo out = rig.run(in);
        const bool crush = c.mode == kCrush;
        const float gain = std::exp2(crush ? 9.0f - c.drive : c.drive - 4.0f);
        std::function<double(double)> f, F;
        double tolerance = 2e-6;
        if (c.mode == kSoft || c.mode == kHard) {
            const Knee knee = c.mode == kSoft ? kSoftKnee : kHardKnee;
            f = [knee](double u) { return knee.f(u); };
            F = [knee](double u) { return knee.F(u); };
        } else if (c.mode == kFold) {
            f = [](double u) { return std::sin(u); };
            F = [](double u) { return -std::cos(u); };
            tolerance = 2e-3;   // the cosine polynomial
        } else {
            f = staircase;
            F = staircase_integral;
        }
        float previous = 0.0f;
        for (std::size_t i = 0; i < test::frames_of(in); ++i) {
            const float u = gain * in[2 * i];
            double expected = differenced(previous, u, f, F);
            // Where an edge of the staircase falls inside a step its position is
            // known only to the rounding of u.
            double allowed = tolerance;
            if (crush) {
                expected /= gain;
                if (u != previous)
                    allowed += 2.0 * std::abs(u) * std::numeric_limits<float>::epsilon() /
                               (std::abs(u - previous) * gain);
            }
            ASSERT_NEAR(out[2 * i], expected, allowed) << "frame " << i;
            previous = u;
        }
    }
}

// At drive 8 "Crush" keeps 2 levels per unit: a slow ramp sits on the
// 0.5-step grid except in the frames whose step crosses an edge.
TEST(DistortionShapes, CrushAtFullDriveLeavesTwoLevelsPerUnit) {
    Rig rig(kCrush, 8.0f);
    const std::size_t frames = 4096;
    const Stereo in = signal(frames, [&](std::size_t i) { return -1.0f + 2.0f * float(i) / float(frames); });
    const Stereo out = rig.run(in);
    int on_grid = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        const double u0 = 2.0 * in[2 * i - 2], u1 = 2.0 * in[2 * i];
        const bool crosses_edge = std::floor(u0 + 0.5) != std::floor(u1 + 0.5);
        if (crosses_edge) {
            EXPECT_GT(out[2 * i], std::min(staircase(u0), staircase(u1)) / 2.0 - 1e-6);
            EXPECT_LT(out[2 * i], std::max(staircase(u0), staircase(u1)) / 2.0 + 1e-6);
            continue;
        }
        ASSERT_NEAR(out[2 * i], staircase(u1) / 2.0, 1e-6) << "frame " << i;
        ++on_grid;
    }
    EXPECT_GT(on_grid, 4000);
}

// While the level count L moves, each output is the mean staircase level
// over the frame's step returned through the mean of the two frames' L: never
// further from a steady input than half a level.
TEST(DistortionShapes, CrushFollowsAMovingLevelCount) {
    Rig rig(kCrush, 0.0f);
    rig.run(constant(32, 0.5f));
    rig.in.value(ModDestination::DistortGain).base = 4.0f;   // L from 512 to 32 over the sub-block
    const Stereo out = rig.run(constant(16, 0.5f));
    float previous_levels = 512.0f;
    for (int j = 0; j < 16; ++j) {
        const float levels = 512.0f + (32.0f - 512.0f) * float(j + 1) / 16.0f;
        EXPECT_NEAR(out[2 * j], 0.5f, 0.5f / (0.5f * (levels + previous_levels)) + 1e-6f) << j;
        previous_levels = levels;
    }
}

struct HoldCase {
    float rate, drive;
    double period;
};

// "S+H": new values are taken every P = 2^d × rate/40000 frames, the input
// interpolated at the crossing time t_k = kP − 1; the output is the held
// staircase averaged over each frame (a first-order band-limited step).
// At P = 1 that is every sample, one frame late.
TEST(DistortionSampleAndHold, HoldsForThePeriodWithBandLimitedSteps) {
    const HoldCase cases[] = {
        {40000.0f, 0.0f, 1.0}, {40000.0f, 2.0f, 4.0}, {48000.0f, 1.0f, 2.4}, {44100.0f, 3.0f, 8.82}, {48000.0f, 0.5f, 1.2 * std::sqrt(2.0)},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " drive " << c.drive);
        Rig rig(kSampleAndHold, c.drive, 0.0f, c.rate);
        const Stereo in = test::noise(512, 0.5f);
        const Stereo out = rig.run(in);
        const auto held = [&](long k, int ch) -> double {
            if (k <= 0) return 0.0;
            const double t = double(k) * c.period - 1.0;
            const auto n = static_cast<std::size_t>(std::floor(t));
            const double frac = t - double(n);
            return frac == 0.0 ? in[2 * n + ch] : in[2 * n + ch] + (in[2 * n + 2 + ch] - in[2 * n + ch]) * frac;
        };
        for (std::size_t n = 0; n < test::frames_of(in); ++n) {
            const long k = static_cast<long>(std::floor((double(n) + 1.0) / c.period + 1e-9));
            const double crossing = double(k) * c.period - 1.0;
            for (int ch = 0; ch < 2; ++ch) {
                double expected = held(k, ch);
                if (k >= 1 && crossing > double(n) - 1.0) {
                    const double old = held(k - 1, ch);
                    expected = old + (expected - old) * (double(n) - crossing);
                }
                ASSERT_NEAR(out[2 * n + ch], expected, 2e-4) << "frame " << n << " channel " << ch;
            }
        }
        if (c.period == 1.0) {
            for (std::size_t n = 1; n < test::frames_of(in); ++n) ASSERT_EQ(out[2 * n], in[2 * n - 2]);
        }
    }
}

// A long period cut short by modulation restarts the hold instead of
// extrapolating from a counter far beyond the new period.
TEST(DistortionSampleAndHold, ShorteningThePeriodStaysWithinTheInput) {
    Rig rig(kSampleAndHold, 8.0f);   // 307 frames
    rig.run(test::noise(200, 0.5f));
    rig.in.value(ModDestination::DistortGain).base = 0.0f;   // 1.2 frames
    const Stereo out = rig.run(test::noise(64, 0.5f, 99u));
    EXPECT_LE(test::peak(out), 0.5f);
}

TEST(DistortionSampleAndHold, SwitchingInHoldsTheLastInput) {
    Rig rig(kSoft, 4.0f);
    rig.run(constant(64, 0.25f));
    rig.effect.set_mode(kSampleAndHold);
    rig.in.value(ModDestination::DistortGain).base = 6.0f;   // 77-frame period
    const Stereo out = rig.run(constant(32, -0.25f));
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[63], 0.25f);
}

TEST(DistortionGain, OutputGainFollowsDecibels) {
    for (float db : {-24.0f, -6.0f, 0.0f, 6.0f, 24.0f}) {
        Rig rig(kSoft, 4.0f, db * kDbToLog2);
        const Stereo out = rig.run(constant(64, 0.1f));
        EXPECT_NEAR(out[126], 0.1 * std::pow(10.0, db / 20.0), 1e-5 * std::pow(10.0, db / 20.0)) << db << " dB";
    }
}

// Gain changes move linearly over the sub-block instead of jumping.
TEST(DistortionGain, GainChangesAreRamped) {
    Rig rig(kSoft, 4.0f);
    rig.run(constant(32, 0.2f));
    rig.in.value(ModDestination::DistortOutput).base = 1.0f;   // ×2
    const Stereo out = rig.run(constant(16, 0.2f));
    for (int j = 0; j < 16; ++j) EXPECT_NEAR(out[2 * j], 0.2f * (1.0f + float(j + 1) / 16.0f), 1e-6f) << j;
}

struct SwitchCase {
    std::int32_t from, to;
};

// After a mode change the effect continues exactly as if the new mode had
// been running all along: no stale antiderivative or gain of the old mode.
TEST(DistortionModes, SwitchingContinuesLikeTheNewMode) {
    const SwitchCase cases[] = {{kCrush, kSoft}, {kSoft, kCrush}, {kFold, kHard},
                                {kHard, kFold},  {kSampleAndHold, kCrush}, {kCrush, kFold}};
    const Stereo first = test::sine(128, 220.0, 48000.0, 0.4f);
    const Stereo second = test::sine(256, 330.0, 48000.0, 0.6f);
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Rig switched(c.from, 5.0f), steady(c.to, 5.0f);
        switched.run(first);
        steady.run(first);
        switched.effect.set_mode(c.to);
        const Stereo a = switched.run(second), b = steady.run(second);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
    }
}

TEST(DistortionModes, OutOfRangeModePassesThrough) {
    for (std::int32_t mode : {-1, 5, 1000}) {
        Rig rig(mode, 8.0f, 2.0f);
        const Stereo in = test::noise(64, 3.0f);
        EXPECT_EQ(rig.run(in), in) << mode;
    }
}

// ---------------------------------------------------------------------------

// Modulation pushing the drive or gain anywhere, even NaN, keeps the output
// finite (drive held within 0..9: "Crush" keeps at least one level, "S+H"
// periods stay at least one frame).
TEST(DistortionSafety, ExtremeModulationStaysFinite) {
    const float sources[] = {1000.0f, -1000.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (std::int32_t mode = kSoft; mode <= kSampleAndHold; ++mode)
        for (float s : sources) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " source " << s);
            Rig rig(mode, 4.0f);
            rig.in.route(ModDestination::DistortGain, ModSlot::MacroX, 1.0f);
            rig.in.route(ModDestination::DistortOutput, ModSlot::MacroY, 1.0f);
            rig.in.sources[static_cast<int>(ModSlot::MacroX)] = s;
            rig.in.sources[static_cast<int>(ModSlot::MacroY)] = s;
            const Stereo out = rig.run(test::noise(256, 1.0f));
            EXPECT_TRUE(test::all_finite(out));
        }
}

TEST(DistortionSafety, NonFiniteInputDoesNotStick) {
    for (std::int32_t mode = kSoft; mode <= kSampleAndHold; ++mode)
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " input " << bad);
            Rig rig(mode, 2.0f);
            Stereo in = test::noise(64, 0.5f);
            in[21] = bad;
            rig.run(in);
            EXPECT_TRUE(test::all_finite(rig.run(test::noise(128, 0.5f))));
        }
}

// Loud input, a tail fading from −160 dB to −440 dB, then silence: nothing
// but (near) silence comes out, and no denormal is ever met with
// flush-to-zero off.
TEST(DistortionSafety, SilenceAfterLoudInputIsCleanAndDenormalFree) {
    const Stereo tail = signal(4096, [](std::size_t i) {
        return float(1e-8 * std::pow(1e-14, double(i) / 4096.0) * std::sin(0.05 * double(i)));
    });
    for (std::int32_t mode = kSoft; mode <= kSampleAndHold; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        DenormalWatch watch;
        Rig rig(mode, 3.0f);
        const Stereo out = rig.run(concat(test::noise(512, 8.0f), concat(tail, test::silence(4096))));
        EXPECT_TRUE(test::all_finite(out));
        // "Fold" keeps the cosine polynomial's residual at a half period (6e-8).
        EXPECT_LE(test::peak(out, out.size() - 512), 1e-7f);
        EXPECT_FALSE(watch.seen());
    }
}

TEST(DistortionSafety, ResetSilences) {
    for (std::int32_t mode = kSoft; mode <= kSampleAndHold; ++mode) {
        Rig rig(mode, 8.0f);
        rig.run(test::noise(256, 4.0f));
        rig.effect.reset();
        EXPECT_LE(test::peak(rig.run(test::silence(64))), 1e-7f) << "mode " << mode;
    }
}

} // namespace
} // namespace Morvane
