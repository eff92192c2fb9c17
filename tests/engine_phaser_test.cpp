#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/fast_math.h"
#include "engine/effects/phaser.h"
#include "engine/units.h"

namespace Morvane {
namespace {

using namespace Morvane::test;
using Complex = std::complex<double>;

constexpr double kRate = 48000.0;

// The feedback pair the parameter gives for feedback n and polarity.
std::pair<double, double> feedback_pair(double n, bool polarity) {
    const double b = (1.0 - (n - 1.0) * (n - 1.0)) * 0.99;
    return polarity ? std::pair{b, 1.0 + b} : std::pair{-b, -1.0 - b};
}

struct PhaserRig {
    EffectInputs in;
    Phaser phaser{in.values.data()};

    PhaserRig(double hz, double n, bool polarity) {
        in.value(ModDestination::PhaserFreq).base = units::log2_hz_to_cutoff(static_cast<float>(std::log2(hz)));
        const auto [d, e] = feedback_pair(n, polarity);
        phaser.set_feedback_pair(d, e);
    }
    // The all-pass coefficient the phaser uses for its frequency.
    double t() const {
        const float g = fast_exp2(in.value(ModDestination::PhaserFreq).base + units::pitch_base(48000.0f));
        return (g - 2.0) / (g + 2.0);
    }
    // Expected response: four all-passes inside the feedback loop, solved in
    // the frequency domain.
    double expected_gain(double hz, double n, bool polarity) const {
        const auto [d, e] = feedback_pair(n, polarity);
        const Complex z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
        const Complex h = (t() + z1) / (1.0 + t() * z1);
        const Complex h4 = h * h * h * h;
        return std::abs(0.7 * (1.0 + e * h4 / (1.0 - d * h4)));
    }
};

// The measured gain of a steady sine, after the response has settled.
double measured_gain(PhaserRig& rig, double hz) {
    const Stereo out = run(rig.phaser, rig.in, sine(48000, hz, kRate, 0.5f));
    return channel_rms(out, 0, 24000, 48000) / (0.5 / std::sqrt(2.0));
}

TEST(Phaser, ResponseIsTheExactlySolvedFeedbackLoop) {
    struct Case {
        double n;
        bool polarity;
    };
    for (Case c : {Case{0.0, false}, Case{0.0, true}, Case{0.5, true}, Case{0.5, false}, Case{0.9, true}}) {
        for (double hz : {100.0, 400.0, 800.0, 1500.0, 5000.0}) {
            PhaserRig rig(800.0, c.n, c.polarity);
            const double expected = rig.expected_gain(hz, c.n, c.polarity);
            EXPECT_NEAR(measured_gain(rig, hz), expected, 0.01 + 0.01 * expected)
                << "feedback " << c.n << " polarity " << c.polarity << " at " << hz << " Hz";
        }
    }
}

TEST(Phaser, PlainNotchWithoutFeedback) {
    // Switch off, no feedback: 0.7·(x − y4), which cancels where the four
    // stages turn the phase by a full cycle and doubles where they invert it.
    PhaserRig rig(800.0, 0.0, false);
    double notch = 0.0, lowest = 1e9, peak_hz = 0.0, highest = 0.0;
    for (double hz = 200.0; hz < 20000.0; hz *= 1.01) {
        const double g = rig.expected_gain(hz, 0.0, false);
        if (g < lowest) lowest = g, notch = hz;
    }
    for (double hz = 20.0; hz < notch; hz *= 1.01) {
        const double g = rig.expected_gain(hz, 0.0, false);
        if (g > highest) highest = g, peak_hz = hz;
    }
    ASSERT_LT(lowest, 0.05);
    ASSERT_GT(highest, 1.39);
    EXPECT_LT(measured_gain(rig, notch), 0.1);
    EXPECT_NEAR(measured_gain(rig, peak_hz), 1.4, 0.02);
}

TEST(Phaser, StaysFiniteAndDenormalFreeAfterLoudInput) {
    struct Case {
        double hz, n;
        bool settles;   // rings down to exact silence within the test
    };
    for (Case c : {Case{800.0, 0.5, true}, Case{200.0, 1.0, false}}) {
        for (bool polarity : {false, true}) {
            PhaserRig rig(c.hz, c.n, polarity);
            const Stereo loud = run(rig.phaser, rig.in, noise(4800, 4.0f));
            ASSERT_TRUE(all_finite(loud));
            DenormalWatch watch;
            const Stereo quiet = run(rig.phaser, rig.in, silence(48000 * 4));
            EXPECT_FALSE(watch.seen());
            EXPECT_TRUE(all_finite(quiet));
            EXPECT_LT(peak(quiet, quiet.size() - 32), c.settles ? 1e-30f : 0.1f * peak(loud));
        }
    }
}

TEST(Phaser, ResetSilencesTheStages) {
    PhaserRig rig(300.0, 0.8, true);
    run(rig.phaser, rig.in, noise(1600));
    rig.phaser.reset();
    EXPECT_EQ(peak(run(rig.phaser, rig.in, silence(16))), 0.0f);
}

} // namespace
} // namespace Morvane
