#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/effects/delay.h"

namespace Morvane {
namespace {

using namespace Morvane::test;

constexpr float kRate = 48000.0f;

struct DelayRig {
    EffectInputs in;
    Delay delay{in.values.data()};

    DelayRig(std::int32_t base, float factor, float tempo, std::int32_t mode = Delay::Single,
             float mix = 1.0f, float feedback = 0.0f) {
        in.value(ModDestination::DelayMix).base = mix;
        in.value(ModDestination::DelayFeedback).base = feedback;
        delay.set_time_base(base);
        delay.set_factor(factor);
        delay.set_tempo(tempo);
        delay.set_mode(mode);
        delay.reset();   // times settle on the new setting at once
    }
};

// The slow modulation moves the time by up to 0.1 %.
void expect_echo_at(const Stereo& out, int channel, double seconds, std::size_t search_from = 1) {
    const double frames = seconds * kRate;
    const std::size_t found = loudest_frame(out, channel, search_from, frames_of(out));
    EXPECT_NEAR(static_cast<double>(found), frames, 0.0011 * frames + 2.0) << "channel " << channel;
}

TEST(Delay, TimeBasesGiveTheirEchoTimes) {
    struct Case {
        std::int32_t base;
        float factor, tempo;
        double seconds;
    };
    const Case cases[] = {
        {Delay::Ms100, 1.0f, 120.0f, 0.1},       {Delay::Ms100, 1.0f, 75.0f, 0.1},
        {Delay::Eighth, 1.0f, 120.0f, 0.25},     {Delay::DottedEighth, 1.0f, 120.0f, 0.375},
        {Delay::EighthTriplet, 1.0f, 120.0f, 1.0 / 6.0}, {Delay::Eighth, 2.0f, 120.0f, 0.5},
        {Delay::Eighth, 1.0f, 90.0f, 1.0 / 3.0}, {Delay::Ms100, 0.125f, 120.0f, 0.0125},
    };
    for (const Case& c : cases) {
        DelayRig rig(c.base, c.factor, c.tempo);
        const Stereo out = run(rig.delay, rig.in, impulse(static_cast<std::size_t>(c.seconds * kRate * 1.5) / 16 * 16 + 64));
        SCOPED_TRACE(testing::Message() << "base " << c.base << " factor " << c.factor << " tempo " << c.tempo);
        EXPECT_EQ(out[0], 0.0f);   // no dry signal at full mix
        expect_echo_at(out, 0, c.seconds);
        expect_echo_at(out, 1, c.seconds);
    }
}

TEST(Delay, PingPongTapsSitAtTheirRatios) {
    struct Case {
        std::int32_t mode;
        double left, right;   // times the delay time
    };
    const double t = 0.25;   // "1/8" at 120 BPM
    for (Case c : {Case{Delay::PingPong11, 1.0, 2.0}, Case{Delay::PingPong113, 1.1304, 2.0},
                   Case{Delay::PingPong12, 1.0, 3.0}, Case{Delay::PingPong21, 2.0, 3.0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        DelayRig rig(Delay::Eighth, 1.0f, 120.0f, c.mode);
        const Stereo out = run(rig.delay, rig.in, impulse(static_cast<std::size_t>(3.2 * t * kRate) / 16 * 16));
        expect_echo_at(out, 0, c.left * t);
        expect_echo_at(out, 1, c.right * t);
        // Each side hears its own tap only once without feedback.
        EXPECT_LT(peak(out, 0, 2 * static_cast<std::size_t>(c.left * t * kRate * 0.99)), 1e-6f);
    }
}

TEST(Delay, FeedbackRepeatsThroughTheColourBand) {
    DelayRig rig(Delay::Ms100, 1.0f, 120.0f, Delay::Single, 1.0f, 0.5f);
    rig.delay.set_color(800.0f);
    const Stereo out = run(rig.delay, rig.in, impulse(static_cast<std::size_t>(0.35 * kRate) / 16 * 16));
    const std::size_t t = static_cast<std::size_t>(0.1 * kRate);
    const float first = peak(out, 2 * (t - 100), 2 * (t + 100));
    const float second = peak(out, 2 * (2 * t - 100), 2 * (2 * t + 100));
    const float third = peak(out, 2 * (3 * t - 100), 2 * (3 * t + 100));
    EXPECT_GT(first, 0.0f);
    EXPECT_GT(second, 0.0f);
    EXPECT_LT(second, first);
    EXPECT_LT(third, second);
    // Between the echoes only the band-limited tails remain.
    EXPECT_LT(peak(out, 2 * (t + 400), 2 * (2 * t - 100)), 0.2f * first);
}

TEST(Delay, MixZeroPassesTheInputUnchanged) {
    DelayRig rig(Delay::Ms100, 1.0f, 120.0f, Delay::Single, 0.0f, 0.7f);
    const Stereo input = noise(9600);
    const Stereo out = run(rig.delay, rig.in, input);
    EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
}

TEST(Delay, TimesBeyondTheLineAreHeldInsideIt) {
    // A very slow host tempo and the largest factor ask for 12 s.
    for (std::int32_t mode : {Delay::Single, Delay::PingPong12}) {
        DelayRig rig(Delay::DottedEighth, 8.0f, 30.0f, mode);
        run(rig.delay, rig.in, noise(4800));
        EXPECT_LE(rig.delay.time(), rig.delay.max_time());
        EXPECT_TRUE(all_finite(run(rig.delay, rig.in, silence(4800))));
    }
}

TEST(Delay, LinesStopGrowingAboveTheLongestLineRate) {
    // A host may report any rate: the lines are sized for at most 1.536 MHz
    // (4 s of stereo line there is under 2^23 frames), and times beyond them
    // are held inside.
    EffectInputs in;
    Delay delay{in.values.data()};
    delay.set_sample_rate(3000000.0f);
    EXPECT_LT(delay.max_time(), 8388608.0f);
    delay.set_time_base(Delay::DottedEighth);
    delay.set_factor(8.0f);
    delay.reset();
    const Stereo out = run(delay, in, noise(1600));
    EXPECT_LE(delay.time(), delay.max_time());
    EXPECT_TRUE(all_finite(out));
}

TEST(Delay, ColourBandAboveTheNyquistFrequencyStaysStable) {
    // At 3 kHz the 2 kHz corner of an 8 kHz colour lies above the Nyquist
    // frequency; the feedback filters must still decay.
    for (std::int32_t mode : {Delay::Single, Delay::PingPong11}) {
        EffectInputs in;
        in.value(ModDestination::DelayMix).base = 0.5f;
        in.value(ModDestination::DelayFeedback).base = 0.9f;
        Delay delay{in.values.data()};
        delay.set_sample_rate(3000.0f);
        delay.set_color(8000.0f);
        delay.set_mode(mode);
        delay.reset();
        run(delay, in, noise(320));
        const Stereo tail = run(delay, in, silence(3000 * 4));
        EXPECT_TRUE(all_finite(tail)) << mode;
        EXPECT_LT(peak(tail), 2.0f) << mode;
    }
}

TEST(Delay, SwitchingLineKindsDoesNotReplayOldEchoes) {
    // An echo waiting in the ping-pong line must not come back after a
    // detour through the stereo mode.
    DelayRig rig(Delay::Ms100, 1.0f, 120.0f, Delay::PingPong11);
    run(rig.delay, rig.in, impulse(1600));   // the echo is due at 4800 frames
    rig.delay.set_mode(Delay::Single);
    run(rig.delay, rig.in, silence(16));
    rig.delay.set_mode(Delay::PingPong11);
    EXPECT_EQ(peak(run(rig.delay, rig.in, silence(9600))), 0.0f);
}

TEST(Delay, RateChangeAndResetClearTheLines) {
    DelayRig rig(Delay::Ms100, 1.0f, 120.0f, Delay::Single, 1.0f, 0.9f);
    run(rig.delay, rig.in, noise(1600));
    rig.delay.set_sample_rate(96000.0f);
    EXPECT_EQ(peak(run(rig.delay, rig.in, silence(48000))), 0.0f);
    run(rig.delay, rig.in, noise(1600));
    rig.delay.reset();
    EXPECT_EQ(peak(run(rig.delay, rig.in, silence(48000))), 0.0f);
}

TEST(Delay, FullFeedbackStaysBoundedAndDenormalFree) {
    for (std::int32_t mode : {Delay::Single, Delay::PingPong113}) {
        for (float color : {80.0f, 800.0f, 8000.0f}) {
            DelayRig rig(Delay::Ms100, 0.125f, 120.0f, mode, 0.5f, 1.0f);
            rig.delay.set_color(color);
            run(rig.delay, rig.in, noise(4800, 1.0f));
            DenormalWatch watch;
            const Stereo tail = run(rig.delay, rig.in, silence(48000 * 6));
            EXPECT_FALSE(watch.seen()) << mode << " " << color;
            EXPECT_TRUE(all_finite(tail));
            EXPECT_LT(peak(tail), 2.0f) << mode << " " << color;
            EXPECT_LT(peak(tail, tail.size() - 9600), peak(tail, 0, 9600)) << mode << " " << color;
        }
    }
}

TEST(Delay, FullFeedbackNeverBuildsUp) {
    // A time that holds still (past the end of the line, where the slow
    // modulation cannot move it) loses nothing to the interpolation, so the
    // feedback path alone decides whether echoes grow. At full feedback and
    // the brightest colour its peak gain must stay at one.
    struct Case {
        float rate;
        std::int32_t mode;
    };
    const Case cases[] = {{8000.0f, Delay::Single}, {16000.0f, Delay::Single}, {8000.0f, Delay::PingPong21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.mode);
        EffectInputs in;
        in.value(ModDestination::DelayMix).base = 1.0f;
        in.value(ModDestination::DelayFeedback).base = 1.0f;
        Delay delay{in.values.data()};
        delay.set_sample_rate(c.rate);
        delay.set_color(8000.0f);
        delay.set_mode(c.mode);
        delay.set_time_base(Delay::DottedEighth);
        delay.set_factor(8.0f);
        delay.set_tempo(1.0f);   // 360 s asked for
        delay.reset();
        ASSERT_EQ(delay.time(), delay.max_time());
        // The right tap feeds back; in "PP 2:1" it lies three times as far.
        const float back = delay.max_time() * (c.mode == Delay::Single ? 1.0f : 3.0f);
        const std::size_t pass = static_cast<std::size_t>(back) / 16 * 16 + 16;
        run(delay, in, noise(pass, 0.5f));
        const Stereo echoes = run(delay, in, silence(12 * pass));
        const double second = channel_rms(echoes, 1, pass, 2 * pass);
        const double last = channel_rms(echoes, 1, 11 * pass, 12 * pass);
        EXPECT_GT(second, 0.01);
        EXPECT_LE(last, second * 1.001);
    }
}

} // namespace
} // namespace Morvane
