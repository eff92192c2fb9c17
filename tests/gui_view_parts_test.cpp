/*
 * Checks that cutting a layout rectangle out of a zoomed mask or canvas gives a view into the same
 * pixels, with edges rounded from layout positions and clipped to the source.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/gui/view_parts.h"

namespace {

// A strip of five 13-row frames drawn at each zoom: every frame's part must
// start on the row the rounding rule gives and the frames must tile the strip.
TEST(ViewParts, FramesOfAZoomedStripTileItExactly) {
    constexpr std::int32_t kFrame = 13, kFrames = 5, kWidth = 9;
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const qor::Scale s = *qor::Scale::exactly(percent);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s.to_device(kWidth) * s.to_device(kFrame * kFrames)));
        const qor::MaskView strip{bytes.data(), s.to_device(kWidth), s.to_device(kFrame * kFrames), s.to_device(kWidth), s, {}};
        EXPECT_EQ(qor::layout_width(strip), kWidth);
        EXPECT_EQ(qor::layout_height(strip), kFrame * kFrames);
        std::int32_t next_row = 0;
        // Frames can differ in device height: at 125 % the edges fall on rows 0, 16, 33, 49, 65
        // and 81, so the second frame has 17 rows and the others 16.
        for (std::int32_t i = 0; i < kFrames; ++i) {
            const qor::MaskView frame = qor::view_part(strip, {0, i * kFrame, kWidth, (i + 1) * kFrame});
            EXPECT_EQ(frame.bytes, bytes.data() + next_row * strip.stride) << "frame " << i;
            EXPECT_EQ(qor::layout_height(frame), kFrame);
            EXPECT_EQ(qor::layout_width(frame), kWidth);
            next_row += frame.height;
        }
        EXPECT_EQ(next_row, strip.height);
    }
}

TEST(ViewParts, APartIsClippedToItsView) {
    const qor::Scale s = *qor::Scale::exactly(150);
    std::vector<std::uint32_t> pixels(30 * 30);
    const qor::Canvas canvas{pixels.data(), 30, 30, 30, s, {7, 3}};
    const qor::Canvas part = qor::view_part(canvas, {-5, 15, 40, 19});
    // Rows are rounded with the origin included: layout row 18 is device row 27 and the origin's
    // row 3 is 5, so the part starts 22 rows down, not at 15 * 1.5 rounded to 23.
    EXPECT_EQ(part.pixels, pixels.data() + (s.to_device(18) - s.to_device(3)) * 30);
    EXPECT_EQ(part.width, 30);
    EXPECT_EQ(part.height, s.to_device(3 + 19) - s.to_device(3 + 15));
    // Column 25 lies past the canvas's 30 device columns, so nothing remains.
    EXPECT_EQ(qor::view_part(canvas, {25, 25, 40, 40}).width, 0);
}

} // namespace
