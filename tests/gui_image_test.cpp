/*
 * Checks that the mask and colour decoders turn PNG files into exact pixels and return an empty
 * image for whatever they refuse. Small images come from fixture files, while those around the
 * size limits are encoded in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "framework/gui/images.h"

#include <stb/stb_image_write.h>

namespace {

std::vector<std::uint8_t> fixture(const char* name) {
    // A file that cannot be opened gives an empty vector, which then shows up as a failed size
    // assertion.
    std::ifstream in(std::string(MORVANE_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Images, DecodeMaskAndColour) {
    const qor::MaskImage mask = qor::decode_mask(fixture("grey_3x2.png"));
    ASSERT_EQ(mask.width, 3u);
    ASSERT_EQ(mask.height, 2u);
    EXPECT_EQ(mask.bytes, (std::vector<std::uint8_t>{0, 128, 255, 1, 2, 3}));

    const qor::ColorImage colour = qor::decode_color(fixture("rgb_2x2.png"));
    ASSERT_EQ(colour.width, 2u);
    // Pixels are 0xAARRGGBB, row by row, and a file without alpha comes out opaque.
    EXPECT_EQ(colour.pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}));

    // A grey PNG read as colour spreads its grey instead of reading past the data.
    const qor::ColorImage grey = qor::decode_color(fixture("grey_3x2.png"));
    EXPECT_EQ(grey.pixels[1], 0xFF808080u);
}

TEST(Images, UndecodableDataGivesAnEmptyImage) {
    std::vector<std::uint8_t> truncated = fixture("rgb_2x2.png");
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 30 keep the width and height
    // but no pixel data. The size must still come back as 0.
    truncated.resize(30);
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}, truncated}) {
        const qor::MaskImage m = qor::decode_mask(bytes);
        const qor::ColorImage c = qor::decode_color(bytes);
        EXPECT_EQ(m.width + m.height + c.width + c.height, 0u);
        EXPECT_TRUE(m.bytes.empty() && c.pixels.empty());
    }
}

std::vector<std::uint8_t> grey_png(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 77);
    std::vector<std::uint8_t> bytes;
    // The encoder hands its output to the callback, which appends it to the vector passed as
    // context.
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* p = static_cast<std::uint8_t*>(data);
            static_cast<std::vector<std::uint8_t>*>(out)->insert(static_cast<std::vector<std::uint8_t>*>(out)->end(), p, p + size);
        },
        &bytes, width, height, 1, pixels.data(), width);
    return bytes;
}

TEST(Images, OnlyPngsOfASaneSizeAreDecoded) {
    // A 2 x 2 uncompressed 24-bit TGA: a format the decoders must not take.
    std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    tga.insert(tga.end(), 12, 0x80);
    const std::vector<std::uint8_t> small = grey_png(qor::kMaxImageSide, 2);
    const std::vector<std::uint8_t> wide = grey_png(qor::kMaxImageSide + 1, 2);
    const std::vector<std::uint8_t> tall = grey_png(2, qor::kMaxImageSide + 1);
    const std::vector<std::uint8_t> strip = grey_png(36, 4572);  // the knob strip's shape
    // Rounding down and adding one always passes the limit: a limit of 10000 would give 4 + 1 = 5
    // columns, and 5 * 2048 = 10240 pixels.
    const std::vector<std::uint8_t> crowded = grey_png(qor::kMaxImagePixels / 2048 + 1, 2048);
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        bool decoded;
    } cases[] = {{"tga", tga, false}, {"png at the size limit", small, true},
                 {"png too wide", wide, false}, {"png too tall", tall, false},
                 {"long narrow strip", strip, true}, {"too many pixels", crowded, false}};
    for (const auto& c : cases) {
        // A width of 0 is the decoders' sign of refusal, so both must agree on each case.
        EXPECT_EQ(qor::decode_mask(c.bytes).width != 0, c.decoded) << c.name;
        EXPECT_EQ(qor::decode_color(c.bytes).width != 0, c.decoded) << c.name;
    }
}

} // namespace
