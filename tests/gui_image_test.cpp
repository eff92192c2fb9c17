#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "framework/gui/images.h"

namespace {

std::vector<std::uint8_t> fixture(const char* name) {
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
    EXPECT_EQ(colour.pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}));

    // A grey PNG read as colour spreads its grey instead of reading past the data.
    const qor::ColorImage grey = qor::decode_color(fixture("grey_3x2.png"));
    EXPECT_EQ(grey.pixels[1], 0xFF808080u);
}

TEST(Images, UndecodableDataGivesAnEmptyImage) {
    std::vector<std::uint8_t> truncated = fixture("rgb_2x2.png");
    truncated.resize(30);
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}, truncated}) {
        const qor::MaskImage m = qor::decode_mask(bytes);
        const qor::ColorImage c = qor::decode_color(bytes);
        EXPECT_EQ(m.width + m.height + c.width + c.height, 0u);
        EXPECT_TRUE(m.bytes.empty() && c.pixels.empty());
    }
}

} // namespace
