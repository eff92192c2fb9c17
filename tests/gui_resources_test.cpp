/*
 * Checks the two font resources, a PNG atlas with the glyph images and a BMFont description that
 * says where each glyph lies. The helpers take the description apart in steps: bytes into blocks,
 * block 4 into character records, and the records into a single glyph by its code. The last test
 * decodes the atlas and holds its pixels against the records, so the two resources have to be
 * changed together.
 */
#include "framework/gui/images.h"
#include "framework/gui/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using qor::find_resource;
using qor::ResourceType;

// Each id is valid with one type only: 108 as Png and 137 as Data.
constexpr int font_atlas_id = 108;
constexpr int font_description_id = 137;

// PNG stores numbers with the highest byte first, the opposite of the description. Four bytes must
// be available from at on; callers check the size beforehand.
std::uint32_t read_be32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Starts at the highest byte and shifts down to the lowest: the two bytes 0F 00 give 15. At most
// four bytes fit, and the result is unsigned, so signed fields need a cast.
std::uint32_t read_le(std::span<const std::uint8_t> b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The span is a view into the description, not a copy.
struct Block {
    int type;
    std::span<const std::uint8_t> data;
};

// Splits a BMFont binary description into its blocks; fails the test when a
// block runs past the end.
std::vector<Block> split_blocks(std::span<const std::uint8_t> fnt)
{
    std::vector<Block> blocks;
    // Skips the three letters and the version byte at the start. A missing or shorter resource
    // never enters the loop and gives no blocks.
    std::size_t pos = 4;
    while (pos < fnt.size()) {
        if (fnt.size() - pos < 5) {
            ADD_FAILURE() << "truncated block header at " << pos;
            break;
        }
        const int type = fnt[pos];
        const std::uint32_t size = read_le(fnt, pos + 1, 4);
        pos += 5;
        // Compares with the bytes that are left instead of adding size to pos, so a huge size
        // cannot wrap around and pass.
        if (size > fnt.size() - pos) {
            ADD_FAILURE() << "block " << type << " of " << size << " bytes runs past the end";
            break;
        }
        blocks.push_back({type, fnt.subspan(pos, size)});
        pos += size;
    }
    return blocks;
}

// Returns the first block of the type. A missing one is recorded as a failure, but the caller
// carries on with an empty span.
std::span<const std::uint8_t> block_of(const std::vector<Block>& blocks, int type)
{
    for (const Block& b : blocks)
        if (b.type == type)
            return b.data;
    ADD_FAILURE() << "no block of type " << type;
    return {};
}

struct CharRecord {
    std::uint32_t id;
    int x, y, width, height, xoffset, yoffset, xadvance;
};

std::vector<CharRecord> char_records(std::span<const std::uint8_t> chars)
{
    std::vector<CharRecord> records;
    // A record takes 20 bytes, of which the last two are not read. An incomplete record at the end
    // is dropped silently, so tests check the size or the number of records themselves.
    for (std::size_t at = 0; at + 20 <= chars.size(); at += 20) {
        // These fields are signed: the bytes FE FF must become -2. Going through int16_t restores
        // the sign that a direct conversion to int would lose, giving 65534.
        const auto i16 = [&](std::size_t off) { return static_cast<int>(static_cast<std::int16_t>(read_le(chars, at + off, 2))); };
        records.push_back({read_le(chars, at, 4), static_cast<int>(read_le(chars, at + 4, 2)),
                           static_cast<int>(read_le(chars, at + 6, 2)), static_cast<int>(read_le(chars, at + 8, 2)),
                           static_cast<int>(read_le(chars, at + 10, 2)), i16(12), i16(14), i16(16)});
    }
    return records;
}

std::vector<CharRecord> font_glyphs()
{
    const auto fnt = find_resource(font_description_id, ResourceType::Data);
    return char_records(block_of(split_blocks(fnt), 4));
}

// The pointer refers into the given vector and is valid only as long as that vector is. An unknown
// code gives null.
const CharRecord* glyph(const std::vector<CharRecord>& glyphs, std::uint32_t id)
{
    const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const CharRecord& r) { return r.id == id; });
    return it == glyphs.end() ? nullptr : &*it;
}

TEST(ResourceLookup, FontAtlasIsA256x256GreyscalePng)
{
    const auto png = find_resource(font_atlas_id, ResourceType::Png);
    // 33 bytes are the 8-byte signature and the whole first chunk: 4 for its length, 4 for its
    // name, 13 of data and 4 of checksum. The reads below rely on this.
    ASSERT_GE(png.size(), 33u);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    // The first chunk is IHDR: width, height, bit depth 8, colour type 0 (grey).
    EXPECT_EQ(read_be32(png, 8), 13u);
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(read_be32(png, 16), 256u);
    EXPECT_EQ(read_be32(png, 20), 256u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 0);
}

TEST(ResourceLookup, MissingIdsAndWrongTypesGiveEmptySpans)
{
    EXPECT_TRUE(find_resource(font_atlas_id, ResourceType::Data).empty());
    EXPECT_TRUE(find_resource(font_description_id, ResourceType::Png).empty());
    // The last id would be taken for 108 if it were cut to 16 bits, and the one before it if the
    // sign were ignored.
    for (int id : {0, -1, 100, 141, -font_atlas_id, font_atlas_id + 65536}) {
        EXPECT_TRUE(find_resource(id, ResourceType::Png).empty()) << id;
        EXPECT_TRUE(find_resource(id, ResourceType::Data).empty()) << id;
    }
    // Both resources are distinct blocks of data.
    EXPECT_NE(find_resource(font_atlas_id, ResourceType::Png).data(),
              find_resource(font_description_id, ResourceType::Data).data());
}

TEST(ResourceFont, DescriptionIsBmfVersion3WithTheEditorsMetrics)
{
    const auto fnt = find_resource(font_description_id, ResourceType::Data);
    ASSERT_GE(fnt.size(), 4u);
    EXPECT_EQ(std::memcmp(fnt.data(), "BMF\x03", 4), 0);
    // info (14 bytes + face name), common (15), pages (one name), chars (191 records).
    EXPECT_EQ(fnt.size(), 3897u);

    const auto blocks = split_blocks(fnt);
    ASSERT_EQ(blocks.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)].type, i + 1);

    const auto info = block_of(blocks, 1);
    ASSERT_GE(info.size(), 14u);
    EXPECT_EQ(std::string(info.begin() + 14, info.end()), std::string("NimbusSanL", 11));  // with its NUL

    const auto common = block_of(blocks, 2);
    ASSERT_EQ(common.size(), 15u);
    EXPECT_EQ(read_le(common, 0, 2), 15u);   // line height
    EXPECT_EQ(read_le(common, 2, 2), 12u);   // base
    EXPECT_EQ(read_le(common, 4, 2), 256u);  // scaleW
    EXPECT_EQ(read_le(common, 6, 2), 256u);  // scaleH
    EXPECT_EQ(read_le(common, 8, 2), 1u);    // pages

    const auto pages = block_of(blocks, 3);
    // The length of 13 counts the twelve visible characters and the closing NUL, which a string
    // built without it would leave out.
    EXPECT_EQ(std::string(pages.begin(), pages.end()), std::string("nimbus_0.png", 13));
}

TEST(ResourceFont, HasExactlyTheLatin1GlyphsInsideTheTopOfTheAtlas)
{
    const auto fnt = find_resource(font_description_id, ResourceType::Data);
    const auto chars = block_of(split_blocks(fnt), 4);
    ASSERT_EQ(chars.size(), 191u * 20u);
    const auto glyphs = char_records(chars);

    std::vector<std::uint32_t> ids, expected;
    for (const CharRecord& g : glyphs)
        ids.push_back(g.id);
    // The two ranges hold 95 and 96 codes, which makes the 191 records. The codes 127 to 159
    // between them must be absent.
    for (std::uint32_t c = 32; c <= 126; ++c)
        expected.push_back(c);
    for (std::uint32_t c = 160; c <= 255; ++c)
        expected.push_back(c);
    // Sorting makes the order in the file irrelevant, while a duplicate or missing code still
    // makes the lists differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);

    for (const CharRecord& g : glyphs) {
        EXPECT_LE(g.x + g.width, 256) << g.id;
        EXPECT_LE(g.y + g.height, 64) << g.id;
        // Every glyph sits inside the 15-pixel line box.
        if (g.height > 0) {
            EXPECT_GE(g.yoffset, 0) << g.id;
            EXPECT_LE(g.yoffset + g.height, 15) << g.id;
        }
        EXPECT_GT(g.xadvance, 0) << g.id;
    }
    // Every visible character has a rectangle; the spaces have advances only.
    for (std::uint32_t c = 33; c <= 126; ++c) {
        const CharRecord* g = glyph(glyphs, c);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->width > 0 && g->height > 0) << c;
    }
}

TEST(ResourceFont, GlyphRectanglesAreSeparatedByAtLeastOnePixel)
{
    const auto glyphs = font_glyphs();
    ASSERT_EQ(glyphs.size(), 191u);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
            const CharRecord& a = glyphs[i];
            const CharRecord& b = glyphs[j];
            // An empty rectangle owns no pixels, so its position does not matter.
            if (a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0)
                continue;
            // A gap along one axis is enough. The comparison is strict because x + width is
            // already the first column after the glyph: with a at 0 and 5 wide, b at 5 touches it
            // and b at 6 passes.
            const bool apart = a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y
                               || b.y + b.height < a.y;
            EXPECT_TRUE(apart) << a.id << " and " << b.id << " touch or overlap";
        }
}

TEST(ResourceFont, BaselineAndAdvancesMatchTheFace)
{
    const auto glyphs = font_glyphs();
    // Capitals and x-height letters without descenders end on the baseline (12).
    for (std::uint32_t c : {'H', 'E', 'x', 'n', '0'}) {
        const CharRecord* g = glyph(glyphs, c);
        ASSERT_NE(g, nullptr);
        // The offset counts from the top of the line, so offset plus height is the first row below
        // the glyph.
        EXPECT_EQ(g->yoffset + g->height, 12) << static_cast<char>(c);
    }
    // Descenders go below it, and capitals are taller than lower-case x.
    EXPECT_GT(glyph(glyphs, 'g')->yoffset + glyph(glyphs, 'g')->height, 12);
    EXPECT_GT(glyph(glyphs, 'H')->height, glyph(glyphs, 'x')->height);
    // A proportional face: wide and narrow letters differ, digits are equal.
    EXPECT_GT(glyph(glyphs, 'M')->xadvance, glyph(glyphs, 'i')->xadvance);
    for (std::uint32_t c = '1'; c <= '9'; ++c)
        EXPECT_EQ(glyph(glyphs, c)->xadvance, glyph(glyphs, '0')->xadvance) << static_cast<char>(c);
    // The no-break space is as wide as the space.
    EXPECT_EQ(glyph(glyphs, 160)->xadvance, glyph(glyphs, 32)->xadvance);
}

TEST(ResourceFont, AtlasHoldsAntialiasedInkOnlyInsideTheGlyphRectangles)
{
    const qor::MaskImage atlas = qor::decode_mask(find_resource(font_atlas_id, ResourceType::Png));
    ASSERT_EQ(atlas.width, 256u);
    ASSERT_EQ(atlas.height, 256u);
    ASSERT_EQ(atlas.bytes.size(), 256u * 256u);

    std::vector<bool> inside(atlas.bytes.size(), false);
    bool grey_levels = false;
    for (const CharRecord& g : font_glyphs()) {
        int ink = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                const std::uint8_t v = atlas.bytes[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)];
                inside[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)] = true;
                // Keeps the strongest value, not a sum, so a thin glyph is not at a disadvantage
                // against a wide one.
                ink = std::max<int>(ink, v);
                // One value strictly between 0 and 255 is enough to show that the atlas is not
                // plain black and white.
                grey_levels = grey_levels || (v > 0 && v < 255);
            }
        if (g.width > 0) {
            EXPECT_GE(ink, 128) << "glyph " << g.id << " is (nearly) blank";
        }
    }
    EXPECT_TRUE(grey_levels);
    // Runs after all the rectangles have been marked, since a pixel outside one glyph may belong
    // to another. It stops at the first stray pixel to keep the report short.
    for (std::size_t i = 0; i < atlas.bytes.size(); ++i)
        if (!inside[i] && atlas.bytes[i] != 0) {
            ADD_FAILURE() << "ink outside every glyph at x " << i % 256 << ", y " << i / 256;
            break;
        }
}

} // namespace
