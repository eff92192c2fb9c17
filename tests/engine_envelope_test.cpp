/*
 * Drives a four-lane envelope block by block and checks levels, stage changes and segment lengths
 * against hand-computed values. Each test sets times and sustain for all lanes together, triggers
 * single lanes, then calls evaluate, which moves every running lane on by one sub-block. The
 * envelope keeps its position between calls, so the counts in a test add up and inserting or
 * dropping an evaluation shifts every later expectation. The step is passed as seconds per block,
 * so a segment takes its time divided by the rate, as in 0.25 / (1/64) = 16 blocks.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/modulators/envelope.h"

namespace {

using Morvane::Envelope4;
using Morvane::F4;

// 1/64 of a segment per sub-block at rate 1/s: a 0.25 s segment lasts 16 blocks.
const F4 kRate(1.0f / 64.0f);

// The ideal curved segment from a0 to a1 for a mapped curve c.
float ideal(float a0, float a1, float c, float t) {
    // At c = 0.5 the ratio q is 1 and the formula below would divide zero by zero, so curves near
    // the middle use a straight line. Elsewhere c is the share of the span covered at half time: c
    // = 0.05 gives q = 19 squared = 361, and at t = 0.5 (19 - 1) / (361 - 1) = 0.05.
    if (std::fabs(c - 0.5f) <= 0.01f) return a0 + (a1 - a0) * t;
    const double q = std::pow((1.0 - c) / c, 2.0);
    return static_cast<float>(a0 + (a1 - a0) * (std::pow(q, t) - 1.0) / (q - 1.0));
}

// Element k - 1 holds the level after block k. All lanes advance although one is recorded, and the
// next call carries on where this one stopped.
std::vector<float> run(Envelope4& env, int blocks, int lane = 0, F4 rate = kRate) {
    std::vector<float> out;
    for (int i = 0; i < blocks; ++i) out.push_back(env.evaluate(rate)[lane]);
    return out;
}

// Evaluates until the lane leaves the stage it is in; returns the block count.
int blocks_in_stage(Envelope4& env, int lane, F4 rate = kRate) {
    // The block on which the stage changes is counted too, so a 16-block attack returns 16. The
    // cap turns a stage that never ends, such as a sustain, into -1 instead of a hang.
    const auto stage = env.stage(lane);
    for (int n = 1; n < 100000; ++n) {
        env.evaluate(rate);
        if (env.stage(lane) != stage) return n;
    }
    return -1;
}

Envelope4 make(float attack, float decay, float sustain, float release) {
    Envelope4 env;
    env.set_attack_time(attack);
    env.set_decay_time(decay);
    env.set_sustain(sustain);
    env.set_release_time(release);
    return env;
}

TEST(Envelope4, StraightSegmentsAtMiddleCurve) {
    Envelope4 env = make(0.25f, 0.25f, 0.5f, 0.25f);
    env.trigger(0);
    const auto attack = run(env, 16);
    // Blocks 1 to 15 lie inside the segment. Block 16 is checked apart, since it both delivers the
    // end level and moves the lane to the next stage.
    for (int k = 1; k <= 15; ++k) EXPECT_FLOAT_EQ(attack[k - 1], k / 16.0f) << "attack block " << k;
    EXPECT_FLOAT_EQ(attack[15], 1.0f);
    EXPECT_EQ(env.stage(0), Envelope4::kDecay);

    const auto decay = run(env, 16);
    for (int k = 1; k <= 15; ++k) EXPECT_FLOAT_EQ(decay[k - 1], 1.0f - 0.5f * k / 16.0f) << "decay block " << k;
    EXPECT_EQ(env.stage(0), Envelope4::kSustain);
    for (float v : run(env, 50)) EXPECT_FLOAT_EQ(v, 0.5f);

    env.release(0);
    const auto release = run(env, 16);
    for (int k = 1; k <= 15; ++k) EXPECT_FLOAT_EQ(release[k - 1], 0.5f - 0.5f * k / 16.0f) << "release block " << k;
    // The end of the release is compared exactly: an idle lane has to give a true zero, not a
    // small remainder.
    EXPECT_EQ(release[15], 0.0f);
    EXPECT_TRUE(env.finished(0));
    EXPECT_FALSE(env.any_active());
}

class Envelope4Curve : public ::testing::TestWithParam<float> {};

TEST_P(Envelope4Curve, SegmentsFollowTheExponential) {
    const float x = GetParam();
    // Maps the 0..1 control to 0.05..0.95, which keeps q finite. Falling segments use the mirrored
    // value: x = 0.2 gives 0.23 for the attack and 0.77 for decay and release.
    const float attack_c = 0.9f * x + 0.05f;
    const float fall_c = 1.0f - attack_c;
    Envelope4 env = make(0.25f, 0.25f, 0.25f, 0.25f);
    env.set_attack_curve(x);
    env.set_decay_release_curve(x);
    env.trigger(0);
    const auto attack = run(env, 15);
    // The comma drops one block, the 16th of the attack, so that the recorded 15 are decay blocks
    // 1 to 15. The single run after it finishes the decay in the same way.
    const auto decay = (run(env, 1), run(env, 15));
    run(env, 1);
    ASSERT_EQ(env.stage(0), Envelope4::kSustain);
    env.release(0);
    const auto release = run(env, 15);
    // The fast exponent is within 0.3 % of 2^x: allow 0.4 % of each segment's span.
    for (int k = 1; k <= 15; ++k) {
        const float t = k / 16.0f;
        EXPECT_NEAR(attack[k - 1], ideal(0.0f, 1.0f, attack_c, t), 0.004f) << "attack block " << k;
        EXPECT_NEAR(decay[k - 1], ideal(1.0f, 0.25f, fall_c, t), 0.004f * 0.75f) << "decay block " << k;
        EXPECT_NEAR(release[k - 1], ideal(0.25f, 0.0f, fall_c, t), 0.004f * 0.25f) << "release block " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, Envelope4Curve, ::testing::Values(0.0f, 0.2f, 0.8f, 1.0f));

TEST(Envelope4, CurveChangeShapesTheNextSegmentOnly) {
    Envelope4 env = make(0.25f, 1.0f, 1.0f, 0.25f);
    env.trigger(0);
    run(env, 8);
    env.set_attack_curve(0.0f);
    // Eight blocks plus this one make 9 of 16. A curve picked up in mid-segment would bend the
    // value away from 9/16.
    EXPECT_FLOAT_EQ(run(env, 1)[0], 9.0f / 16.0f);   // this attack stays straight

    env.reset();
    env.trigger(0);
    // Control 0 maps to c = 0.05, so the new attack stands near 0.05 at half time, where a
    // straight one would be at 0.5.
    EXPECT_NEAR(run(env, 8).back(), ideal(0.0f, 1.0f, 0.05f, 0.5f), 0.004f);
}

struct Durations {
    float attack, decay, release;
    float rate;
    int attack_blocks, decay_blocks, release_blocks;
};

class Envelope4Durations : public ::testing::TestWithParam<Durations> {};

TEST_P(Envelope4Durations, SegmentsLastTheirTimeInSubBlocks) {
    const Durations& d = GetParam();
    Envelope4 env = make(d.attack, d.decay, 0.5f, d.release);
    env.trigger(0);
    // The three counts depend on their order, each starting where the last one stopped. Sustain is
    // 0.5 so that the decay ends in a hold and the release has a level to fall from.
    EXPECT_EQ(blocks_in_stage(env, 0, F4(d.rate)), d.attack_blocks);
    EXPECT_EQ(blocks_in_stage(env, 0, F4(d.rate)), d.decay_blocks);
    EXPECT_EQ(env.stage(0), Envelope4::kSustain);
    env.release(0);
    EXPECT_EQ(blocks_in_stage(env, 0, F4(d.rate)), d.release_blocks);
    EXPECT_TRUE(env.finished(0));
}

// Counts are time / rate: 0.0625 s at 1/4096 gives 256 blocks. In the last row the zero, negative
// and NaN times are all far shorter than one block, yet each stage still takes one.
INSTANTIATE_TEST_SUITE_P(Times, Envelope4Durations,
                         ::testing::Values(Durations{0.25f, 0.5f, 1.0f, 1.0f / 64, 16, 32, 64},
                                           // 65536 Hz: 16 / 65536 per block
                                           Durations{0.0625f, 0.125f, 0.03125f, 1.0f / 4096, 256, 512, 128},
                                           // times below 0.00001 s count as 0.00001 s
                                           Durations{0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                                     1.0f / 64, 1, 1, 1}));

TEST(Envelope4, LanesRunIndependentlyAtTheirOwnRateFactor) {
    Envelope4 env = make(0.25f, 1.0f, 1.0f, 1.0f);
    for (int lane = 0; lane < 4; ++lane) env.trigger(lane);
    const F4 rates(1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 128);
    // Zero means "still in the attack", which works because blocks are numbered from 1. The
    // slowest lane needs 0.25 * 128 = 32 blocks, hence the loop's bound.
    int ended[4] = {};
    for (int n = 1; n <= 32; ++n) {
        env.evaluate(rates);
        for (int lane = 0; lane < 4; ++lane)
            if (ended[lane] == 0 && env.stage(lane) != Envelope4::kAttack) ended[lane] = n;
    }
    EXPECT_EQ(ended[0], 16);
    EXPECT_EQ(ended[1], 8);
    EXPECT_EQ(ended[2], 4);
    EXPECT_EQ(ended[3], 32);

    // With one lane triggered, the others must stay at zero and idle while the shared evaluate
    // call runs.
    Envelope4 one = make(0.25f, 1.0f, 1.0f, 1.0f);
    one.trigger(2);
    const F4 out = one.evaluate(kRate);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f / 16);
    EXPECT_TRUE(one.finished(0));
    EXPECT_FALSE(one.finished(2));
}

TEST(Envelope4, SustainBelowThresholdEndsTheNoteAfterDecay) {
    struct Case { float sustain; bool idle; };
    for (const Case c : {Case{0.0f, true}, Case{0.00005f, true}, Case{0.0001f, false}, Case{0.5f, false}}) {
        Envelope4 env = make(0.25f, 0.25f, c.sustain, 1.0f);
        env.trigger(1);
        // Attack and decay take 32 blocks. The 100 more show that a lane above the threshold
        // really holds. The cases place that threshold above 0.00005 and no higher than 0.0001,
        // which still holds.
        run(env, 32 + 100);
        EXPECT_EQ(env.finished(1), c.idle) << "sustain " << c.sustain;
        EXPECT_EQ(env.any_active(), !c.idle) << "sustain " << c.sustain;
        if (c.idle) {
            EXPECT_EQ(env.output()[1], 0.0f);
        } else {
            EXPECT_FLOAT_EQ(env.output()[1], c.sustain);
        }
    }
}

TEST(Envelope4, ZeroAttackReachesFullLevelInOneBlock) {
    Envelope4 env = make(0.0f, 1.0f, 0.5f, 1.0f);
    env.trigger(0);
    EXPECT_FLOAT_EQ(env.evaluate(F4(16.0f / 48000.0f))[0], 1.0f);
    EXPECT_EQ(env.stage(0), Envelope4::kDecay);
}

TEST(Envelope4, ReleaseDuringAttackStartsFromTheLevelReached) {
    Envelope4 env = make(0.25f, 1.0f, 1.0f, 0.25f);
    env.trigger(0);
    EXPECT_FLOAT_EQ(run(env, 8).back(), 0.5f);
    env.release(0);
    const auto release = run(env, 16);
    // A release takes its full 16 blocks from whatever level it starts at; only the slope changes.
    // From 0.5, block 8 gives 0.25.
    for (int k = 1; k <= 15; ++k) EXPECT_FLOAT_EQ(release[k - 1], 0.5f * (1.0f - k / 16.0f));
    EXPECT_TRUE(env.finished(0));
}

TEST(Envelope4, RetriggerStartsTheAttackFromTheCurrentOutput) {
    Envelope4 env = make(0.25f, 0.25f, 0.5f, 0.25f);
    env.trigger(0);
    run(env, 32);
    env.release(0);
    EXPECT_FLOAT_EQ(run(env, 8).back(), 0.25f);
    env.trigger(0);
    const auto attack = run(env, 16);
    // The attack keeps its 16 blocks and covers just the remaining 0.75: block 8 stands at 0.25 +
    // 0.375 = 0.625.
    for (int k = 1; k <= 15; ++k) EXPECT_FLOAT_EQ(attack[k - 1], 0.25f + 0.75f * k / 16.0f);
    EXPECT_FLOAT_EQ(attack[15], 1.0f);

    // A retrigger in the attack continues from there too.
    env.trigger(0);
    run(env, 16);
    env.trigger(0);
    EXPECT_FLOAT_EQ(run(env, 1)[0], 1.0f);
}

TEST(Envelope4, TimeChangeContinuesFromTheCurrentPosition) {
    Envelope4 env = make(1.0f, 1.0f, 0.5f, 1.0f);
    env.trigger(0);
    env.trigger(1);
    run(env, 16);
    env.release(1);   // lane 1 releases from 0.25, at 1/64 of the way per block
    // Times are shared by all lanes, but lane 1 is in its release, so a new attack time must leave
    // its step at 1/64.
    env.set_attack_time(0.25f);
    const auto lane0 = run(env, 1, 0);
    EXPECT_FLOAT_EQ(lane0[0], 0.25f + 1.0f / 16);
    EXPECT_FLOAT_EQ(env.output()[1], 0.25f * (1.0f - 1.0f / 64));
    EXPECT_EQ(blocks_in_stage(env, 0), 11);   // 12 blocks at the new rate in all

    // Decay: half way at 1/64 per block, the rest at 1/16.
    run(env, 32);
    env.set_decay_time(0.25f);
    // 32/64 + 1/16 = 0.5625 of the decay is done, so the level is 1 - 0.5 * 0.5625 = 0.71875. Of
    // the 8 blocks the second half takes at the new rate, 7 are left.
    EXPECT_FLOAT_EQ(run(env, 1)[0], 1.0f - 0.5f * (32.0f / 64 + 1.0f / 16));
    EXPECT_EQ(blocks_in_stage(env, 0), 7);

    // Release: lane 1 has run 52 blocks at 1/64, the next one goes at 1/16.
    env.set_release_time(0.25f);
    // Lane 1's 52 blocks are the sum of all evaluations since its release: 1 + 11 + 32 + 1 + 7.
    EXPECT_FLOAT_EQ(run(env, 1, 1)[0], 0.25f * (1.0f - (52.0f / 64 + 1.0f / 16)));
}

TEST(Envelope4, SustainChangeIsHeardImmediately) {
    Envelope4 env = make(0.25f, 0.25f, 0.5f, 1.0f);
    env.trigger(0);
    env.trigger(1);
    run(env, 16 + 8);   // both half way through the decay, at 0.75
    env.set_sustain(0.0f);
    EXPECT_FLOAT_EQ(run(env, 1)[0], 1.0f - 9.0f / 16);   // the decay now aims at 0
    run(env, 7);
    EXPECT_TRUE(env.finished(0));

    Envelope4 held = make(0.25f, 0.25f, 0.5f, 1.0f);
    held.trigger(0);
    run(held, 40);
    held.set_sustain(0.8f);
    EXPECT_FLOAT_EQ(held.evaluate(kRate)[0], 0.8f);
    held.set_sustain(0.0f);   // a holding lane holds silence until its note-off
    EXPECT_EQ(held.evaluate(kRate)[0], 0.0f);
    // A zero sustain ends a lane when its decay completes, as above, but not one that is already
    // holding.
    EXPECT_FALSE(held.finished(0));
}

TEST(Envelope4, DefaultsFormAShortFullLevelGate) {
    Envelope4 env;
    const F4 rate(16.0f / 48000.0f);
    env.trigger(0);
    EXPECT_EQ(blocks_in_stage(env, 0, rate), 3);   // 1 ms
    for (int i = 0; i < 200; ++i) EXPECT_FLOAT_EQ(env.evaluate(rate)[0], 1.0f);
    env.release(0);
    const int release_blocks = blocks_in_stage(env, 0, rate);   // 4 ms
    // 4 ms at 1/3 ms per block is 12 blocks. The step has no exact float value, so the summed
    // position may fall just short and need a 13th.
    EXPECT_GE(release_blocks, 12);
    EXPECT_LE(release_blocks, 13);
}

TEST(Envelope4, ResetSilencesEveryLaneAndIdleLanesIgnoreRelease) {
    Envelope4 env = make(0.25f, 0.25f, 0.5f, 1.0f);
    env.release(0);
    EXPECT_TRUE(env.finished(0));
    EXPECT_EQ(env.evaluate(kRate)[0], 0.0f);
    for (int lane = 0; lane < 4; ++lane) env.trigger(lane);
    env.trigger(4);   // not a lane
    run(env, 10);
    env.reset();
    EXPECT_FALSE(env.any_active());
    EXPECT_EQ(env.output()[3], 0.0f);
    env.trigger(3);
    // Lane 3 stood at 10/16 before the reset; a level kept by mistake would make this attack start
    // from there.
    EXPECT_FLOAT_EQ(env.evaluate(kRate)[3], 1.0f / 16);   // from 0, not from the old level
}

} // namespace
