/*
 * Checks the pixel primitives against exact colour words on images a few pixels wide. Apart from
 * the blend table, which calls apply_mask directly, the tests draw through a Canvas that points
 * into an Image's pixels and read the result back with at(). Many of the rectangles and offsets
 * reach past an edge, so clipping is tested together with blending.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/gui/pixels.h"

namespace {

using qor::Canvas;
using qor::MaskView;

struct Image {
    std::int32_t w, h;
    std::vector<std::uint32_t> pixels;
    Image(std::int32_t w, std::int32_t h, std::uint32_t fill) : w(w), h(h), pixels(static_cast<std::size_t>(w * h), fill) {}
    // The canvas borrows the pixel vector, with a row stride of w pixels, so it must not outlive
    // the image.
    Canvas canvas() { return {pixels.data(), w, h, w}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

TEST(PixelBlend, MaskBlendTable) {
    struct Case {
        std::uint32_t source, destination;
        std::uint8_t m;
        std::uint32_t expected;
    };
    // Mask 255 must give the source and 0 the destination exactly. Black over white at 128 ends in
    // 7E for blue but 7F for red and green, so the table fixes the rounding of each channel.
    const Case cases[] = {
        {0xFF123456, 0xFFABCDEF, 255, 0xFF123456}, {0xFF123456, 0xFFABCDEF, 0, 0xFFABCDEF},
        {0xFFFFFFFF, 0xFF000000, 128, 0xFF808080}, {0xFF000000, 0xFFFFFFFF, 128, 0xFF7F7F7E},
        {0xFFFFFFFF, 0xFF000000, 1, 0xFF010101},   {0xFFFFFFFF, 0xFF000000, 254, 0xFFFEFEFE},
        {0xFFFFFFFF, 0x00000000, 128, 0xFF808080},   // alpha is always forced opaque
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qor::apply_mask(c.destination, c.source, c.m), c.expected)
            << std::hex << c.source << " over " << c.destination << " m " << std::dec << int(c.m);
    }
}

TEST(PixelPrimitives, FillAndCopyClipToBothBuffers) {
    Image img(4, 3, 0xFF000000);
    // The right and bottom edges are exclusive: after clipping, columns 0 and 1 of rows 1 and 2
    // are filled.
    qor::fill_rect(img.canvas(), {-2, 1, 2, 10}, 0xFF00FF00);
    EXPECT_EQ(img.at(0, 1), 0xFF00FF00u);
    EXPECT_EQ(img.at(1, 2), 0xFF00FF00u);
    EXPECT_EQ(img.at(2, 1), 0xFF000000u);
    EXPECT_EQ(img.at(0, 0), 0xFF000000u);

    Image src(2, 2, 0xFFAAAAAA);
    src.pixels[3] = 0xFFBBBBBB;
    Image dst(3, 3, 0xFF000000);
    qor::copy_image(src.canvas(), 1, 1, dst.canvas(), 2, 2, 5, 5);   // only the source's last pixel exists
    EXPECT_EQ(dst.at(2, 2), 0xFFBBBBBBu);
    EXPECT_EQ(std::count(dst.pixels.begin(), dst.pixels.end(), 0xFF000000u), 8);
    // At -1, -1 the source's pixel (1, 1) lands on (0, 0).
    qor::copy_image(src.canvas(), dst.canvas(), -1, -1);
    EXPECT_EQ(dst.at(0, 0), 0xFFBBBBBBu);
}

TEST(PixelPrimitives, MasksDrawOnlyWhereTheyLand) {
    const std::uint8_t bytes[] = {255, 128, 0, 1, 254, 255};
    const MaskView mask{bytes, 3, 2, 3};
    Image img(2, 2, 0xFF000000);
    qor::draw_mask(img.canvas(), mask, -1, 0, 0xFFFFFFFF);   // the first column falls off the canvas
    EXPECT_EQ(img.at(0, 0), 0xFF808080u);
    EXPECT_EQ(img.at(1, 0), 0xFF000000u);
    EXPECT_EQ(img.at(0, 1), 0xFFFEFEFEu);
    EXPECT_EQ(img.at(1, 1), 0xFFFFFFFFu);

    Image region(2, 1, 0xFF000000);
    // Starts at column 1, row 1 of the mask; the 5 by 5 size is cut down to the two pixels the
    // canvas has.
    qor::draw_mask(region.canvas(), mask, 1, 1, 0, 0, 5, 5, 0xFFFFFFFF);   // bytes 254, 255
    EXPECT_EQ(region.at(0, 0), 0xFFFEFEFEu);
    EXPECT_EQ(region.at(1, 0), 0xFFFFFFFFu);

    Image on(3, 2, 0xFF123456);
    qor::draw_mask_on(on.canvas(), mask, 0xFFFFFFFF, 0xFF000000);
    EXPECT_EQ(on.at(2, 0), 0xFF000000u);   // m = 0 still rewrites the pixel with the background
    EXPECT_EQ(on.at(1, 0), 0xFF808080u);

    Image grey(3, 2, 0xFF123456);
    qor::copy_mask_grey(grey.canvas(), mask, 0, 0);
    EXPECT_EQ(grey.at(1, 0), 0xFF808080u);
    EXPECT_EQ(grey.at(2, 0), 0xFF000000u);
}

TEST(PixelPrimitives, FrameOutlineWithSoftCorners) {
    Image img(6, 5, 0xFF000000);
    qor::draw_frame(img.canvas(), 1, 1, 4, 3);
    // Derived from kFrameColour, so the test still holds if that colour changes.
    const std::uint32_t corner = qor::blend_mask(0xFF000000, qor::kFrameColour, 192);
    EXPECT_EQ(img.at(1, 1), corner);
    EXPECT_EQ(img.at(4, 3), corner);
    EXPECT_EQ(img.at(2, 1), qor::kFrameColour);
    EXPECT_EQ(img.at(1, 2), qor::kFrameColour);
    EXPECT_EQ(img.at(2, 2), 0xFF000000u);   // inside stays
    EXPECT_EQ(img.at(0, 0), 0xFF000000u);
    // The outline's edges fall at -3 and 96, beyond the 6 by 5 image on every side.
    qor::draw_frame(img.canvas(), -3, -3, 100, 100);   // mostly off the canvas: no harm
}

} // namespace
