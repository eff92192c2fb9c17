/*
 * Checks how numbers become text and back, then how parameters convert between a normalized
 * position of 0 to 1, an internal value between min and max, and a display value with a unit.
 * Positions are linear in the internal value, which is the base-2 logarithm or the cube root of
 * the display value for the two curved kinds. Each test builds its own parameters, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "framework/params/number_text.h"
#include "framework/params/parameter.h"

namespace {

TEST(NumberText, FormatsFixedPoint) {
    struct Case {
        float x;
        int precision;
        const char* text;
    };
    // Halves round away from zero: 0.25 is exact in binary and gives 0.3. The sign survives
    // rounding to zero, and a magnitude of a million, an infinity or a NaN becomes a question
    // mark.
    const Case cases[] = {
        {0.25f, 1, "0.3"},     {440.0f, 1, "440.0"},   {1.0f, 2, "1.00"},    {0.05f, 2, "0.05"},
        {999999.0f, 0, "999999"}, {1000000.0f, 1, "?"}, {-0.04f, 1, "-0.0"},  {-0.0f, 1, "-0.0"},
        {-12.34f, 1, "-12.3"}, {std::numeric_limits<float>::infinity(), 1, "?"},
        {-std::numeric_limits<float>::infinity(), 1, "-?"}, {std::nanf(""), 1, "?"}, {7.0f, 0, "7"},
    };
    for (const Case& c : cases) {
        char out[32];
        qor::format_fixed(out, sizeof out, c.x, c.precision);
        EXPECT_STREQ(out, c.text) << c.x << " with " << c.precision << " decimals";
    }
    // Four bytes hold three characters and the terminator. The return value is the length written,
    // 3, and not the 7 that 12345.0 would need.
    char tiny[4];
    EXPECT_EQ(qor::format_fixed(tiny, sizeof tiny, 12345.0f, 1), 3u);
    EXPECT_STREQ(tiny, "123");
}

// One digit on either side of the point is enough, but without a digit there is no value, which is
// kept distinct from 0.
TEST(NumberText, ParsesNumbersAndIgnoresWhatFollows) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {" 440 Hz", 440.0f}, {".5", 0.5f}, {"-.25", -0.25f}, {"5.", 5.0f}, {"+3.75 st", 3.75f},
        {"Hz", std::nullopt}, {"+", std::nullopt}, {".", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = qor::parse_number(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (v) {
            EXPECT_FLOAT_EQ(*v, *c.value) << '"' << c.text << '"';
        }
    }
}

TEST(Parameter, LogarithmicFrequencyRange) {
    qor::ParameterLog cutoff(46, "Filter1 Cutoff", "Hz", 20, 22000, 22000);
    EXPECT_FLOAT_EQ(cutoff.min, 4.32192802f);
    EXPECT_FLOAT_EQ(cutoff.max, 14.4252157f);
    // Halfway between the logarithms is the geometric mean: the square root of 20 * 22000 is about
    // 663.3.
    cutoff.set_normalized(0.5f);
    EXPECT_NEAR(cutoff.get(), 9.3736f, 1e-4);
    EXPECT_NEAR(cutoff.display(), 663.3f, 0.05f);
    EXPECT_EQ(cutoff.text(cutoff.display(), true), "663.3 Hz");
}

TEST(Parameter, CubicTimeRangeAndTextInput) {
    ParameterCubic glide(120, "Glide", "ms", 0, 2000, 0);
    EXPECT_FLOAT_EQ(glide.min, 0.0f);
    EXPECT_NEAR(glide.max, 12.599210f, 1e-5);
    // Half of the cube root is an eighth of the range: 2000 / 8 = 250.
    glide.set_normalized(0.5f);
    EXPECT_NEAR(glide.display(), 250.0f, 1e-3);

    float internal = 0.0f;
    ASSERT_TRUE(glide.value_from_text("1000 ms", 7, internal));
    EXPECT_NEAR(internal, 10.0f, 1e-5);
    EXPECT_FALSE(glide.value_from_text("ms", 2, internal));

    glide.set(100.0f);   // writers keep the value inside the range
    EXPECT_EQ(glide.get(), glide.max);
    glide.set_display(-1.0f);   // cube root of a negative: clamped to min
    EXPECT_EQ(glide.get(), 0.0f);
}

// A display value read from a state and written again must read back the
// same: otherwise every save of a project moves its values.
TEST(Parameter, DisplayValuesSurviveASaveAndLoadUnchanged) {
    qor::ParameterLog log(1, "Log", "Hz", 20, 22000, 1000);
    ParameterCubic cubic(2, "Cubic", "ms", 0, 8000, 1000);
    const qor::Parameter* params[] = {&log, &cubic};
    std::uint32_t bits = 0x3F800000u;
    for (const qor::Parameter* p : params) {
        for (int i = 0; i < 20000; ++i) {
            bits = bits * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, and the scale spreads them
            // from 20 to about 7920, inside both parameters' ranges.
            const float stored = 20.0f + static_cast<float>(bits >> 8) * (7900.0f / 16777216.0f);
            const float saved = p->to_display(p->from_display(stored));
            // The first round trip may move the value slightly; from then on it must be a fixed
            // point, hence the exact comparison.
            ASSERT_EQ(p->to_display(p->from_display(saved)), saved) << p->name << " " << stored;
        }
        EXPECT_EQ(p->to_display(p->from_display(1040.00012f)), p->to_display(p->from_display(p->to_display(p->from_display(1040.00012f)))));
    }
    EXPECT_EQ(log.text(log.to_display(log.max), true), "22000.0 Hz");
}

TEST(Parameter, ModulationOffsetIsClampedToTheRange) {
    qor::ParameterLinear tune(121, "Tune", "st", -24, 24, 0);
    tune.set(20.0f);
    // 20 + 10 would be 30, so modulated stops at 24, while the value displayed below stays 20.
    tune.set_mod(10.0f);
    EXPECT_EQ(tune.modulated(), 24.0f);
    std::ostringstream text;
    tune.format(text, tune.display());
    EXPECT_EQ(text.str(), "20.0");
}

} // namespace
