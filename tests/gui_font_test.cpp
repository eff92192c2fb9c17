/*
 * Builds a tiny font in memory, an 8x4 coverage mask plus a binary character table, and checks
 * what loading, measuring and drawing make of it. The helpers write the table byte by byte, so a
 * test can shorten it or overwrite a size field and see how many glyphs survive. Glyphs point into
 * the font's own atlas and must not outlive it. The UTF-8 decoder, whose errors surface through
 * drawing, is also tested alone, and the last test loads the library's own font.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/gui/bitmap_font.h"
#include "text/utf8_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Record {
    std::uint32_t id;
    std::uint16_t x, y, w, h;
    std::int16_t xo, yo, adv;
};

// Writes the low size bytes of v, lowest first: put(b, 5, 4) appends 5, 0, 0, 0.
void put(Bytes& b, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A description with an info block and a characters block of the records.
Bytes description(const std::vector<Record>& records, std::size_t cut_last = 0) {
    Bytes b = {'B', 'M', 'F', 3};
    b.push_back(1);   // info block, skipped
    put(b, 5, 4);
    b.insert(b.end(), {1, 2, 3, 4, 5});
    b.push_back(4);
    // Each record takes 20 bytes: 4 for the code, 8 for the box, 6 for offsets and advance, 2
    // closing bytes. The cut lowers the declared size together with the data, so the two still
    // agree.
    put(b, records.size() * 20 - cut_last, 4);
    for (const Record& r : records) {
        put(b, r.id, 4);
        for (auto v : {r.x, r.y, r.w, r.h}) put(b, v, 2);
        for (auto v : {r.xo, r.yo, r.adv}) put(b, static_cast<std::uint16_t>(v), 2);
        b.push_back(0);
        b.push_back(15);
    }
    b.resize(b.size() - cut_last);
    return b;
}

qor::MaskImage atlas() {
    qor::MaskImage a;
    a.width = 8;
    a.height = 4;
    a.bytes.assign(32, 0);
    // Columns 2 and 3 of row 0 are filled too, though no record covers them, so a glyph drawn too
    // wide would show.
    for (int i = 0; i < 4; ++i) a.bytes[i] = 255;          // glyph 'A' at (0,0) 2x2
    a.bytes[8] = a.bytes[9] = 255;
    a.bytes[4] = 128;                                       // glyph '?' at (4,0) 1x1
    return a;
}

const std::vector<Record> kRecords = {
    {'A', 0, 0, 2, 2, 1, 3, 4},
    {'?', 4, 0, 1, 1, 0, 2, 3},
    {'A', 4, 0, 1, 1, 9, 9, 9},   // a second 'A': ignored
};

TEST(BitmapFont, ParsesCharacterRecordsFirstOneWins) {
    const qor::BitmapFont font = qor::load_font(atlas(), description(kRecords));
    ASSERT_EQ(font.size(), 2u);
    const qor::Glyph* a = font.find('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x_offset, 1);
    EXPECT_EQ(a->x_advance, 4);
    EXPECT_EQ(a->pixels, font.atlas().bytes.data());
    EXPECT_EQ(font.find('?')->pixels, font.atlas().bytes.data() + 4);

    EXPECT_EQ(qor::load_font(atlas(), Bytes{'B', 'M', 'F'}).size(), 0u);
    // A partial last record is not read.
    EXPECT_EQ(qor::load_font(atlas(), description(kRecords, 5)).size(), 2u);
    // 40 - 5 = 35 bytes hold one whole record, so '?' is lost.
    EXPECT_EQ(qor::load_font(atlas(), description({kRecords[0], kRecords[1]}, 5)).size(), 1u);
}

TEST(BitmapFont, ABlockIsReadNoFurtherThanItsBytes) {
    // A declared size beyond the data invents no glyph (and costs no time).
    EXPECT_EQ(qor::load_font(atlas(), Bytes{0x42, 0x4D, 0x46, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}).size(), 0u);
    Bytes two = description({kRecords[0], kRecords[1]});
    // Byte 14 is the block's type: 4 header bytes, then 1 + 4 + 5 for the info block. The size
    // after it becomes 0x7FFF = 32767 where 40 bytes exist.
    two[15] = 0xFF;   // the characters block's size: far more than two records
    two[16] = 0x7F;
    EXPECT_EQ(qor::load_font(atlas(), two).size(), 2u);
}

TEST(BitmapFont, GlyphsNeverReachOutsideTheAtlas) {
    const qor::BitmapFont font = qor::load_font(atlas(), description({{'W', 6, 3, 50, 50, 0, 0, 1}}));
    const qor::Glyph* w = font.find('W');
    ASSERT_NE(w, nullptr);
    // From (6, 3) the 8x4 atlas has 8 - 6 = 2 columns and 4 - 3 = 1 row left.
    EXPECT_EQ(w->width, 2u);
    EXPECT_EQ(w->height, 1u);
}

TEST(BitmapFont, MeasureText) {
    const qor::BitmapFont font = qor::load_font(atlas(), description(kRecords));
    EXPECT_EQ(qor::measure_text(font, ""), qor::TextExtent{});
    EXPECT_EQ(qor::measure_text(font, "A"), (qor::TextExtent{1, 0, 3, 5}));
    // The last 'A' starts at pen 4 + 3 = 7; its offset 1 and width 2 make the right edge 10. Its
    // own advance does not count.
    EXPECT_EQ(qor::measure_text(font, "A?A"), (qor::TextExtent{1, 0, 1 + 4 + 3 + 2, 5}));
    // Measuring has no fallback: a character without a glyph throws, while drawing puts '?' in its
    // place.
    EXPECT_THROW(qor::measure_text(font, "AB"), std::out_of_range);
}

TEST(BitmapFont, DrawTextClipsAndFallsBackToQuestionMark) {
    const qor::BitmapFont font = qor::load_font(atlas(), description(kRecords));
    std::vector<std::uint32_t> pixels(6 * 6, 0xFF000000);
    const qor::Canvas canvas{pixels.data(), 6, 6, 6};
    qor::draw_text(canvas, font, -2, -2, 0xFFFFFFFF, "A\xE2\x82\xAC");   // "A€": the euro has no glyph
    // 'A' lands at (-1, 1): only its right column is visible.
    EXPECT_EQ(pixels[1 * 6 + 0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2 * 6 + 0], 0xFFFFFFFFu);
    // "?" at (-2 + 4 + 0, -2 + 2) = (2, 0) with coverage 128.
    EXPECT_EQ(pixels[0 * 6 + 2], 0xFF808080u);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF000000u), 33);

    EXPECT_THROW(qor::draw_text(canvas, font, 0, 0, 0xFFFFFFFF, "\xFF"), brisk::text::DecodeError);
    qor::draw_text(canvas, font, 100, 100, 0xFFFFFFFF, "AAAA");   // entirely outside: nothing
    EXPECT_THROW(qor::draw_text(canvas, font, 0, 0, 0xFFFFFFFF, "A\xE2\x82"),   // a character cut off
                 brisk::text::DecodeError);
}

TEST(Utf8Decoder, DecodesAndRejects) {
    brisk::text::Utf8Decoder d("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9");
    EXPECT_EQ(d.next(), U'a');
    EXPECT_EQ(d.next(), U'\u00E9');
    EXPECT_EQ(d.next(), U'\u20AC');
    EXPECT_EQ(d.next(), U'\U0001F3B9');
    EXPECT_EQ(d.next(), 0u);
    // A continuation byte without a lead, a two-byte lead followed by 'A', and a byte that cannot
    // start a character.
    for (const char* bad : {"\x80", "\xC3\x41", "\xF8\x80"}) {
        brisk::text::Utf8Decoder e(bad);
        EXPECT_THROW(while (e.next() != 0) {}, brisk::text::DecodeError) << bad;
    }
    try {
        brisk::text::Utf8Decoder("\xFF").next();
    } catch (const brisk::text::DecodeError& e) {
        EXPECT_STREQ(e.what(), "Illegal text encoding");
    }
}

} // namespace

#include "framework/gui/resources.h"

namespace {

TEST(BitmapFont, TheLibrarysFontLoadsWithItsGlyphs) {
    const qor::MaskImage atlas = qor::decode_mask(qor::find_resource(108, qor::ResourceType::Png));
    ASSERT_EQ(atlas.width, 256u);
    const qor::BitmapFont font = qor::load_font(atlas, qor::find_resource(137, qor::ResourceType::Data));
    // 191 matches 95 codes from 32 to 126 plus 96 from 160 to 255; the codes below include both
    // ends of each range.
    EXPECT_EQ(font.size(), 191u);
    for (std::uint32_t c : {32u, 65u, 126u, 160u, 233u, 255u}) EXPECT_NE(font.find(c), nullptr) << c;
    EXPECT_EQ(font.find(127), nullptr);
    const qor::TextExtent e = qor::measure_text(font, "Filter1 Cutoff");
    EXPECT_GT(e.right - e.left, 40);
    EXPECT_LE(e.bottom, 15);
}

} // namespace
