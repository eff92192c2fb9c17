/*
 * Compares the fast and accurate powers of two with reference formulas, in scalar and four-lane
 * form, and pins two values of the control smoothing coefficient.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fast_math.h"

namespace {

using Morvane::F4;

TEST(FastMath, FastExponentIsExactAtIntegersAndFollowsItsQuadratic) {
    for (float x : {-20.0f, -6.75f, -1.0f, -0.5f, 0.0f, 0.231f, 0.5f, 3.9f}) {
        SCOPED_TRACE(x);
        const float whole = std::floor(x), f = x - whole;
        // Example: -6.75 splits into -7 and 0.25, giving 1.18644 / 128 = 0.00927. The quadratic
        // runs from 1 to 2, so neighbouring octaves join.
        const float expected = std::ldexp((0.339f * f + 0.661f) * f + 1.0f, static_cast<int>(whole));
        EXPECT_FLOAT_EQ(Morvane::fast_exp2(x), expected);
        EXPECT_FLOAT_EQ(Morvane::fast_exp2(F4(x))[2], expected);
    }
}

TEST(FastMath, AccurateExponentIsWithinOnePartPerMillion) {
    for (float x = -30.0f; x < 12.0f; x += 0.0137f) {
        const double exact = std::exp2(static_cast<double>(x));
        EXPECT_NEAR(Morvane::exp2_accurate(F4(x))[1] / exact, 1.0, 1e-6) << x;
    }
}

TEST(FastMath, ControlCoefficient) {
    EXPECT_FLOAT_EQ(Morvane::control_coefficient(48000.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Morvane::control_coefficient(48000.0f, 0.01f), 1.0f / (30.0f + 0.52f));
}

} // namespace
