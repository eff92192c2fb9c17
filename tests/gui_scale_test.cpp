/*
 * Checks the conversion between layout and device pixels at each zoom step, by sweeping round
 * trips and by worked rectangles, then the choice of a step from a percentage or from the frame on
 * offer.
 */
#include <gtest/gtest.h>

#include "framework/gui/scale.h"

namespace {

using qor::Scale;

TEST(Scale, EveryDevicePixelBelongsToTheLayoutPixelWhoseEdgesHoldIt) {
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = *Scale::exactly(percent);
        for (std::int32_t x = -300; x <= 1200; ++x) {
            ASSERT_EQ(s.to_layout(s.to_device(x)), x);
            ASSERT_LT(s.to_device(x), s.to_device(x + 1)) << "a layout pixel lost its device pixels at " << x;
        }
        for (std::int32_t d = -400; d <= 3600; ++d) {
            const std::int32_t l = s.to_layout(d);
            ASSERT_LE(s.to_device(l), d);
            ASSERT_GT(s.to_device(l + 1), d);
        }
    }
}

TEST(Scale, ARectangleCoveringADeviceAreaHoldsEveryPixelOfIt) {
    const Scale s = *Scale::exactly(175);
    const qor::Rect device{3, 10, 4, 29};
    const qor::Rect layout = s.covering_layout(device);
    const qor::Rect back = s.to_device(layout);
    EXPECT_LE(back.left, device.left);
    EXPECT_LE(back.top, device.top);
    EXPECT_GE(back.right, device.right);
    EXPECT_GE(back.bottom, device.bottom);
    // Edges round to the nearest device pixel, so at 175 % this maps back to {2, 9, 4, 30}, which
    // encloses the device area.
    EXPECT_EQ(layout, (qor::Rect{1, 5, 2, 17}));
}

TEST(Scale, HostAndDesktopFactorsLandOnTheNearestStep) {
    // A tie goes to the lower step, as 162.5 does between 150 and 175; values beyond the steps end
    // at 100 or 300.
    const struct { double percent; std::int32_t expected; } cases[] = {
        {100, 100}, {112.5, 100}, {130, 125}, {150, 150}, {162.5, 150}, {187.5, 175}, {225, 200},
        {240, 250}, {400, 300}, {50, 100}, {0, 100}, {-5, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(Scale::nearest(c.percent).percent(), c.expected);
    }
    EXPECT_FALSE(Scale::exactly(110));
    EXPECT_EQ(Scale::exactly(250)->percent(), 250);
}

TEST(Scale, TheLargestStepThatFitsTheOfferedFrameIsChosen) {
    const qor::Size editor{1046, 674};
    // At 125 % the editor measures 1307.5 by 842.5, rounded up to 1308 by 843, so a width of 1307
    // stays at 100. Both sides must fit, yet 100 is returned even when it does not.
    const struct { qor::Size available; std::int32_t expected; } cases[] = {
        {{1046, 674}, 100}, {{1307, 843}, 100}, {{1308, 843}, 125}, {{4000, 843}, 125},
        {{2092, 1348}, 200}, {{3138, 2022}, 300}, {{9000, 9000}, 300}, {{10, 10}, 100}, {{0, 0}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width << " x " << c.available.height);
        EXPECT_EQ(qor::fitting_scale(editor, c.available).percent(), c.expected);
    }
    EXPECT_EQ(Scale::exactly(125)->to_device(editor), (qor::Size{1308, 843}));
}

} // namespace
