// Drawn shapes and the modulators that play them: segments, the MSEG, the
// LFO shapes and the XLFO loop, driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/modulators/lfo.h"
#include "engine/modulators/mseg.h"
#include "engine/modulators/shape_segment.h"

namespace {

using Morvane::F4;
using Morvane::Shape;
using Morvane::ShapePoint;

// log2 of a phase step per evaluation; powers of two are exact through the
// fast exponent.
F4 rate_for_step(float step) { return F4(std::log2(step)); }
constexpr float kStep = 1.0f / 64.0f;

TEST(ShapeSegment, RunsFromStartToEndOnTheExactCurve) {
    struct Case { float x0, y0, x1, y1, curve; };
    for (Case c : {Case{0.0f, 0.0f, 1.0f, 1.0f, 0.5f}, Case{0.25f, 0.8f, 0.75f, 0.1f, 0.5f},
                   Case{0.0f, 0.0f, 2.0f, 1.0f, 0.05f}, Case{1.0f, 1.0f, 1.5f, 0.2f, 0.9f},
                   Case{0.0f, 0.3f, 0.5f, 0.3f, 0.2f}}) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " curve " << c.curve);
        const auto s = Morvane::make_segment(c.x0, c.y0, c.x1, c.y1, c.curve);
        EXPECT_EQ(s.x_end, c.x1);
        const double ratio = (1.0 - c.curve) / c.curve, q = ratio * ratio;
        const bool straight = std::fabs(c.curve - 0.5f) <= 0.01f || std::fabs(c.y1 - c.y0) < 0.001f;
        // Within the fast exponent's accuracy (and the float grid of a straight
        // segment's large coefficients).
        const double end_tolerance = straight ? 3e-4 : 5e-3;
        EXPECT_NEAR(s.value(c.x0), c.y0, end_tolerance);
        EXPECT_NEAR(s.value(c.x1), c.y1, end_tolerance);
        for (int i = 1; i < 10; ++i) {
            const double u = i / 10.0;
            const double expected = straight ? c.y0 + (c.y1 - c.y0) * u
                                             : c.y0 + (c.y1 - c.y0) * (std::pow(q, u) - 1.0) / (q - 1.0);
            // The fast exponent's error, relative to the segment's rise.
            EXPECT_NEAR(s.value(static_cast<float>(c.x0 + (c.x1 - c.x0) * u)), expected,
                        (straight ? 1e-3 : 5e-3) * std::max(0.01, std::fabs(static_cast<double>(c.y1) - c.y0)));
        }
    }
}

// Curves outside the drawable range would make the exponential's base zero or infinite.
TEST(ShapeSegment, ExtremeCurvesStayFinite) {
    for (float curve : {0.0f, 1.0f, -3.0f, NAN}) {
        const auto s = Morvane::make_segment(0.0f, 0.0f, 1.0f, 1.0f, curve);
        for (float x : {0.0f, 0.5f, 1.0f, 7.0f}) EXPECT_TRUE(std::isfinite(s.value(x))) << curve << " at " << x;
    }
}

class MsegTest : public ::testing::Test {
protected:
    void build(std::vector<ShapePoint> points) { Morvane::build_mseg_shape(shape, points); }
    // Lane 0's outputs for n evaluations at `step` x units each.
    std::vector<float> run(int n, float step = kStep) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) out.push_back(mseg.evaluate(shape, rate_for_step(step))[0]);
        return out;
    }
    Shape shape;
    Morvane::Mseg4 mseg;
};

TEST_F(MsegTest, StartsFinishedAtZero) {
    build({{0.5f, 1.0f, 0.5f}});
    EXPECT_TRUE(mseg.finished(0));
    EXPECT_FALSE(mseg.any_active());
    EXPECT_EQ(run(3), std::vector<float>(3, 0.0f));
}

// A single point after x = 0: from the current value to the point, then hold.
TEST_F(MsegTest, SinglePointGlidesThereAndHolds) {
    build({{0.5f, 0.8f, 0.5f}});
    mseg.trigger(shape, 0);
    EXPECT_FALSE(mseg.finished(0));
    const auto out = run(40);
    EXPECT_NEAR(out[15], 0.8f * 0.25f / 0.5f, 1e-3);   // phase 0.25
    EXPECT_NEAR(out[30], 0.8f * 31.0f / 32.0f, 1e-3);
    EXPECT_NEAR(out[39], 0.8f, 1e-6);
    EXPECT_TRUE(mseg.finished(0));
    EXPECT_TRUE(mseg.finished(1));   // never started
}

TEST_F(MsegTest, PointsAtTheSameXStepInstantly) {
    build({{0.0f, 0.0f, 0.5f}, {0.25f, 1.0f, 0.5f}, {0.25f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f}});
    mseg.trigger(shape, 0);
    const auto out = run(40);
    EXPECT_NEAR(out[0], 0.0625f, 1e-3);        // an explicit start point: no glide
    EXPECT_NEAR(out[14], 0.9375f, 1e-3);       // phase 15/64
    EXPECT_NEAR(out[15], 0.25f, 1e-3);         // phase 0.25: already on the step's far side
    EXPECT_NEAR(out[25], 0.25f, 1e-3);
}

// The first point is not at 0: a retrigger glides from wherever the envelope was.
TEST_F(MsegTest, RetriggerGlidesFromTheCurrentValue) {
    build({{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    mseg.trigger(shape, 0);
    const auto first = run(48);
    EXPECT_NEAR(first.back(), 0.5f, 1e-3);   // halfway down, at phase 0.75
    mseg.trigger(shape, 0);
    const auto again = run(32);
    EXPECT_NEAR(again[0], 0.5f + 0.5f / 32.0f, 1e-3);
    EXPECT_NEAR(again[31], 1.0f, 1e-3);

    // An explicit start point jumps there instead.
    build({{0.0f, 0.7f, 0.5f}, {1.0f, 0.7f, 0.5f}});
    mseg.trigger(shape, 0);
    EXPECT_NEAR(run(1)[0], 0.7f, 1e-4);
}

// Steps longer than a segment cross one boundary per evaluation, never
// reading a segment beyond its end.
TEST_F(MsegTest, LongStepsCrossOneSegmentPerEvaluation) {
    build({{0.0f, 0.0f, 0.5f}, {0.001f, 1.0f, 0.05f}, {0.002f, 0.0f, 0.95f}, {0.003f, 0.6f, 0.5f}});
    mseg.trigger(shape, 0);
    // The boundary is crossed before the value is read, so the first evaluation
    // is already on the second segment.
    const auto out = run(2, 8.0f);
    EXPECT_NEAR(out[0], 0.0f, 1e-3);
    EXPECT_NEAR(out[1], 0.6f, 1e-3);
    EXPECT_FALSE(mseg.finished(0));
    EXPECT_NEAR(run(1, 8.0f)[0], 0.6f, 1e-3);
    EXPECT_TRUE(mseg.finished(0));
}

TEST_F(MsegTest, ReshapingKeepsRunningLanesAtTheirPhaseAndFinishedLanesFinished) {
    build({{1.0f, 1.0f, 0.5f}});
    mseg.trigger(shape, 0);
    run(16);   // lane 0 at phase 0.25; lanes 1..3 never started
    build({{0.0f, 0.0f, 0.5f}, {1.0f, 0.5f, 0.5f}});
    mseg.reshape(shape);
    EXPECT_NEAR(run(1)[0], 0.5f * 17.0f / 64.0f, 1e-3);
    for (int lane = 1; lane < 4; ++lane) EXPECT_TRUE(mseg.finished(lane));
}

// One cycle of each shape at 1/64 cycle per step, as unipolar outputs.
TEST(Lfo4, ShapesStartAtTheTopAndRepeatEveryCycle) {
    Morvane::RandomStream random;
    struct Case { Morvane::LfoShape shape; float first, at_half, low, high; };
    const float f = 1.0f / 64.0f;
    for (Case c : {Case{Morvane::LfoShape::Triangle, 1.0f, 0.0f, 0.0f, 1.0f},
                   Case{Morvane::LfoShape::Sine, 1.0f, 0.0f, 0.0f, 1.0f},
                   Case{Morvane::LfoShape::Square, 1.0f, 0.0f, 0.0f, 1.0f},
                   Case{Morvane::LfoShape::Saw, f, 0.5f + f, 0.0f, 1.0f - f}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        Morvane::Lfo4 lfo;
        std::vector<float> out;
        for (int i = 0; i < 129; ++i) out.push_back(lfo.step(static_cast<std::int32_t>(c.shape), F4(f), random)[0]);
        EXPECT_NEAR(out[0], c.first, 1e-3);
        EXPECT_NEAR(out[32], c.at_half, 2e-3);
        EXPECT_NEAR(out[64], out[0], 2e-3);
        EXPECT_NEAR(out[128], out[0], 4e-3);
        EXPECT_NEAR(*std::min_element(out.begin(), out.end()), c.low, 2e-3);
        EXPECT_NEAR(*std::max_element(out.begin(), out.end()), c.high, 2e-3);
    }
}

// The square is the triangle's slope: 1 while it rises, 0 while it falls,
// and a fraction in the step where it turns.
TEST(Lfo4, SquareIsOneThenZeroAtAnyRate) {
    Morvane::RandomStream random;
    for (float f : {0.05f, 0.013f, 0.00005f}) {
        SCOPED_TRACE(f);
        Morvane::Lfo4 lfo;
        const int steps = static_cast<int>(std::ceil(2.0f / f));
        float sum = 0.0f;
        int fractional = 0;
        for (int i = 0; i < steps; ++i) {
            const float u = lfo.step(static_cast<std::int32_t>(Morvane::LfoShape::Square), F4(f), random)[0];
            ASSERT_GE(u, 0.0f);
            ASSERT_LE(u, 1.0f);
            if (i < static_cast<int>(0.45f / f)) {
                EXPECT_NEAR(u, 1.0f, 1e-4) << i;
            }
            fractional += u > 1e-4f && u < 1.0f - 1e-4f;
            sum += u;
        }
        EXPECT_NEAR(sum / steps, 0.5f, 0.05f);
        EXPECT_LE(fractional, 4);   // only where it turns
        if (f <= 0.0001f) {
            EXPECT_EQ(fractional, 0);   // a clean 1/0 pattern
        }
    }
}

TEST(Lfo4, RandomShapesStayInRangeStepOnlyAtTheirWrapsAndGlideSmoothly) {
    Morvane::RandomStream random;
    const float f = 0.1f;
    Morvane::Lfo4 steps, smooth;
    float previous_step = steps.step(static_cast<std::int32_t>(Morvane::LfoShape::RandomStep), F4(f), random)[0];
    float previous_smooth = smooth.step(static_cast<std::int32_t>(Morvane::LfoShape::RandomSmooth), F4(f), random)[0];
    int changes = 0;
    for (int i = 1; i < 400; ++i) {
        const float s = steps.step(static_cast<std::int32_t>(Morvane::LfoShape::RandomStep), F4(f), random)[0];
        const float m = smooth.step(static_cast<std::int32_t>(Morvane::LfoShape::RandomSmooth), F4(f), random)[0];
        EXPECT_GE(s, 0.0f);
        EXPECT_LT(s, 1.0f);
        EXPECT_GE(m, -1.0f);
        EXPECT_LE(m, 1.0f);
        EXPECT_LE(std::fabs(m - previous_smooth), f + 1e-5f);   // a line between points, no jumps
        changes += s != previous_step;
        previous_step = s;
        previous_smooth = m;
    }
    // A wrap every 10 steps: the step that wraps moves part of the way, the
    // next one lands on the new value, which then holds.
    EXPECT_GE(changes, 70);
    EXPECT_LE(changes, 80);
}

TEST(Lfo4, RenormalisingKeepsTheSineAtFullSwing) {
    Morvane::RandomStream random;
    Morvane::Lfo4 lfo;
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        if (i % 64 == 0) lfo.renormalise();
        const float u = lfo.step(static_cast<std::int32_t>(Morvane::LfoShape::Sine), F4(0.0137f), random)[0];
        if (i > 199000) {
            low = std::min(low, u);
            high = std::max(high, u);
        }
    }
    EXPECT_NEAR(low, 0.0f, 0.01f);
    EXPECT_NEAR(high, 1.0f, 0.01f);
}

TEST(Lfo4, PhaseDerivationPlacesEveryShape) {
    Morvane::RandomStream random;
    Morvane::Lfo4 lfo;
    lfo.derive(F4(0.0f, 0.25f, 0.5f, 0.75f));
    const F4 tri = lfo.step(static_cast<std::int32_t>(Morvane::LfoShape::Triangle), F4(0.0f), random);
    const F4 sine = lfo.step(static_cast<std::int32_t>(Morvane::LfoShape::Sine), F4(0.0f), random);
    const float tri_expected[] = {1.0f, 0.5f, 0.0f, 0.5f};
    const float sine_expected[] = {1.0f, 0.5f, 0.0f, 0.5f};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_NEAR(tri[lane], tri_expected[lane], 1e-6) << lane;
        EXPECT_NEAR(sine[lane], sine_expected[lane], 1e-6) << lane;
    }
}

TEST(Xlfo, LoopsTheDrawnShapeFromWhereItEnds) {
    Shape shape;
    const ShapePoint points[] = {{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}};
    Morvane::build_xlfo_shape(shape, points);
    EXPECT_EQ(shape.length, 1.0f);
    Morvane::Xlfo xlfo;
    xlfo.place(shape, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 200; ++i) out.push_back(xlfo.step(shape, 0.01f));
    EXPECT_NEAR(out[0], 0.0f, 1e-4);     // the loop starts at the last point's level
    EXPECT_NEAR(out[25], 0.5f, 1e-3);
    EXPECT_NEAR(out[50], 1.0f, 1e-3);
    EXPECT_NEAR(out[75], 0.5f, 1e-3);
    EXPECT_NEAR(out[125], out[25], 2e-3);   // the second cycle repeats the first
    EXPECT_NEAR(out[150], 1.0f, 2e-3);

    // Points closer than 0.01 merge, the later one winning.
    const ShapePoint close[] = {{0.5f, 1.0f, 0.5f}, {0.505f, 0.2f, 0.5f}, {1.0f, 0.0f, 0.5f}};
    Morvane::build_xlfo_shape(shape, close);
    ASSERT_EQ(shape.segments.size(), 2u);
    EXPECT_EQ(shape.segments[0].x_end, 0.505f);
    EXPECT_NEAR(shape.segments[0].value(0.505f), 0.2f, 1e-4);
}

TEST(XformCurve, BipolarFlagsShiftTheCurve) {
    Shape shape;
    const ShapePoint identity[] = {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}};
    struct Case { bool in, out; float x, y; };
    for (Case c : {Case{false, false, 0.3f, 0.3f}, Case{true, false, -0.2f, 0.3f},
                   Case{false, true, 0.3f, -0.2f}, Case{true, true, 0.4f, 0.4f}}) {
        Morvane::build_xform_curve(shape, identity, c.in, c.out);
        EXPECT_NEAR(shape.segments[shape.find(c.x)].value(c.x), c.y, 1e-3) << c.in << c.out;
    }
}

} // namespace
