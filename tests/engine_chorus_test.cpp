#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/effects/chorus.h"
#include "engine/fast_math.h"
#include "engine/units.h"

namespace Morvane {
namespace {

using namespace Morvane::test;

constexpr float kRate = 48000.0f;

struct ChorusRig {
    EffectInputs in;
    Chorus chorus{in.values.data()};

    ChorusRig(float mix, float depth_ms = 2.0f, float rate_hz = 1.0f) {
        in.value(ModDestination::ChorusMix).base = mix;
        in.value(ModDestination::ChorusDepth).base = units::log2_ms_to_log2_seconds(std::log2(depth_ms));
        in.value(ModDestination::ChorusRate).base = std::log2(rate_hz);
        chorus.reset();
    }
    // The depth in frames, through the engine's exponent.
    float depth_frames() const { return fast_exp2(in.values[static_cast<int>(ModDestination::ChorusDepth)].base) * kRate; }
};

TEST(Chorus, MixEndsAreDryOnlyAndWetOnly) {
    // 0 %: the input comes back bit for bit.
    {
        ChorusRig rig(0.0f);
        const Stereo input = noise(4800);
        const Stereo out = run(rig.chorus, rig.in, input);
        EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
    }
    // 100 %: nothing of the impulse arrives before the shortest tap delay
    // (0.2 of the depth), and the taps do bring it later.
    {
        ChorusRig rig(1.0f, 4.0f);
        const Stereo out = run(rig.chorus, rig.in, impulse(960));
        const std::size_t shortest = static_cast<std::size_t>(0.2f * 0.004f * kRate);
        EXPECT_EQ(peak(out, 0, 2 * shortest), 0.0f);
        EXPECT_GT(peak(out, 2 * shortest), 0.05f);
    }
    // 50 %: dry gain 0.75 before the first tap.
    {
        ChorusRig rig(0.5f, 4.0f);
        const Stereo out = run(rig.chorus, rig.in, impulse(32));
        EXPECT_FLOAT_EQ(out[0], 0.75f);
    }
}

TEST(Chorus, DepthIsLimitedToEightMilliseconds) {
    auto longest_tap = [](float depth_ms) {
        ChorusRig rig(1.0f, depth_ms, 5.0f);
        float longest = 0.0f;
        for (int block = 0; block < 3000; ++block) {   // one second, several LFO cycles
            run(rig.chorus, rig.in, silence(16));
            const F4 d = rig.chorus.tap_delays();
            for (int t = 0; t < 4; ++t) longest = std::max(longest, d[t]);
        }
        return longest;
    };
    const float at20 = longest_tap(20.0f);
    EXPECT_NEAR(at20, 1.2f * 0.008f * kRate, 0.01f * 0.008f * kRate);
    EXPECT_FLOAT_EQ(longest_tap(50.0f), at20);
    EXPECT_NEAR(longest_tap(8.0f), at20, 0.005f * at20);
    EXPECT_LT(longest_tap(4.0f), 0.55f * at20);
}

TEST(Chorus, TapsFollowTheirLfos) {
    // Tap lanes: left 1, right 1, left 2, right 2; delays span 0.2..1.2 of
    // the depth around 0.7.
    struct Case {
        std::int32_t mode;
        bool two_voices;
    };
    for (Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}}) {
        ChorusRig rig(1.0f, 5.0f, 3.0f);
        rig.chorus.set_lfo_mode(c.mode);
        rig.chorus.set_voices(c.two_voices);
        const float depth = rig.depth_frames();
        float low = 1e9f, high = 0.0f;
        for (int block = 0; block < 6000; ++block) {
            run(rig.chorus, rig.in, silence(16));
            if (block % 32 == 0) rig.chorus.begin_block();
            const F4 d = rig.chorus.tap_delays();
            low = std::min(low, d[0]);
            high = std::max(high, d[0]);
            if (c.mode == 0 && !c.two_voices) {
                // Triangle, one voice: right is the left mirrored.
                EXPECT_NEAR(d[0] + d[1], 1.4f * depth, 1e-3f * depth);
            } else if (c.mode == 0) {
                // Two voices: (tri1, tri2) and (−tri2, −tri1).
                EXPECT_NEAR(d[0] + d[3], 1.4f * depth, 1e-3f * depth);
                EXPECT_NEAR(d[1] + d[2], 1.4f * depth, 1e-3f * depth);
            } else {
                // Sine: each voice's taps are a quadrature pair on a circle.
                for (int v = 0; v < (c.two_voices ? 2 : 1); ++v) {
                    const float x = (d[2 * v] / depth - 0.7f) * 2.0f, y = (d[2 * v + 1] / depth - 0.7f) * 2.0f;
                    EXPECT_NEAR(x * x + y * y, 1.0f, 2e-3f);
                }
            }
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_NEAR(low, 0.2f * depth, 0.01f * depth) << c.mode << c.two_voices;
        EXPECT_NEAR(high, 1.2f * depth, 0.01f * depth) << c.mode << c.two_voices;
    }
}

TEST(Chorus, WetPathIsBandLimited) {
    // The wet signal passes a 120 Hz highpass: a constant input dies away.
    ChorusRig rig(1.0f);
    Stereo dc(48000 * 2, 0.5f);
    const Stereo out = run(rig.chorus, rig.in, dc);
    EXPECT_LT(peak(out, out.size() - 2 * 4800), 1e-3f);
}

TEST(Chorus, StaysFiniteAndDenormalFreeAfterLoudInput) {
    ChorusRig rig(0.7f, 8.0f, 8.0f);
    rig.chorus.set_voices(true);
    run(rig.chorus, rig.in, noise(9600, 8.0f));
    DenormalWatch watch;
    const Stereo quiet = run(rig.chorus, rig.in, silence(48000 * 2));
    EXPECT_FALSE(watch.seen());
    EXPECT_EQ(peak(quiet, quiet.size() - 32), 0.0f);
}

TEST(Chorus, ResetEmptiesTheLine) {
    ChorusRig rig(1.0f);
    run(rig.chorus, rig.in, noise(1600));
    rig.chorus.reset();
    EXPECT_EQ(peak(run(rig.chorus, rig.in, silence(1600))), 0.0f);
}

} // namespace
} // namespace Morvane
