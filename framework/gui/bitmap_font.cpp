/*
 * Builds a bitmap font from a one-byte-per-pixel atlas and a binary description, then measures and
 * draws text with it. The loader copies the atlas into the font, and each glyph holds a pointer
 * into that copy, so the glyphs are valid only with the font's own atlas bytes. Measuring goes
 * byte by byte and throws on a missing glyph, while both drawing functions share one per-character
 * step that falls back to "?".
 */
#include "framework/gui/bitmap_font.h"

#include <algorithm>
#include <stdexcept>

#include "framework/gui/pixels.h"
#include "text/utf8_decoder.h"

namespace qor {

namespace {

constexpr std::uint8_t kCharsBlock = 4;
constexpr std::size_t kCharRecord = 20;

// Little-endian fields of a record; fields beyond the data read as 0.
struct RecordReader {
    std::span<const std::uint8_t> bytes;
    std::uint32_t u(std::size_t at, int size) const {
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            if (at + i < bytes.size()) v |= std::uint32_t{bytes[at + i]} << (8 * i);
        return v;
    }
    // Offsets and advances are signed: bytes FF FF read as 65535 and become -1.
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u(at, 2)); }
};

} // namespace

BitmapFont& BitmapFont::operator=(const BitmapFont& other) {
    // Without this check, clearing the glyphs would also empty the source.
    if (this == &other) return *this;
    atlas_ = other.atlas_;
    glyphs_.clear();
    glyphs_.max_load_factor(1.0f);
    // Glyphs point into the atlas, so they are re-pointed into this copy.
    for (const auto& [id, g] : other.glyphs_) {
        Glyph copy = g;
        copy.pixels = atlas_.bytes.data() + (g.pixels - other.atlas_.bytes.data());
        glyphs_.emplace(id, copy);
    }
    return *this;
}

BitmapFont load_font(const MaskImage& atlas, std::span<const std::uint8_t> description, Scale scale) {
    BitmapFont font;
    font.atlas_ = atlas;
    font.atlas_.scale = scale;
    font.glyphs_.max_load_factor(1.0f);
    if (description.size() < 4) return font;

    std::size_t pos = 4;   // "BMF" and the version byte
    while (pos < description.size()) {
        const std::uint8_t type = description[pos++];
        // A block starts with a type byte and a four-byte size; a cut-off size ends parsing and
        // keeps the glyphs read so far.
        if (description.size() - pos < 4) break;
        const RecordReader size_reader{description.subspan(pos, 4)};
        const std::uint32_t size = size_reader.u(0, 4);
        pos += 4;
        // Clamping keeps pos within the description, so the subtractions from its size cannot
        // wrap.
        const std::size_t available = std::min<std::size_t>(size, description.size() - pos);
        if (type == kCharsBlock) {
            // Whole records only: 50 available bytes give 2 records, and the last 10 are ignored.
            const RecordReader block{description.subspan(pos, available)};
            // Only the records the description really holds, whatever size it declares.
            for (std::size_t r = 0; r < available / kCharRecord; ++r) {
                const std::size_t at = r * kCharRecord;
                const std::uint32_t id = block.u(at, 4);
                const std::uint32_t x = block.u(at + 4, 2), y = block.u(at + 6, 2);
                std::uint32_t w = block.u(at + 8, 2), h = block.u(at + 10, 2);
                // A glyph never reaches outside the atlas.
                const std::uint64_t aw = atlas.width, ah = atlas.height;
                // With an atlas 256 wide, x = 250 and w = 10 leave 6. Testing x first keeps aw - x
                // from wrapping.
                w = x >= aw ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(w, aw - x));
                h = y >= ah ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(h, ah - y));
                // An empty glyph may have x or y outside the atlas, so it points at the start
                // instead.
                const std::uint8_t* pixels =
                    font.atlas_.bytes.data() + (w && h ? y * atlas.width + x : 0);
                // Glyph rows are atlas rows, hence the atlas width as stride. For a repeated id
                // the first record stays.
                font.glyphs_.emplace(id, Glyph{pixels, w, h, static_cast<std::int64_t>(atlas.width),
                                               block.i16(at + 12), block.i16(at + 14), block.i16(at + 16)});
            }
        }
        pos += available;
    }
    return font;
}

TextExtent measure_text(const BitmapFont& font, std::string_view text) {
    if (text.empty()) return {};
    auto glyph = [&](char c) -> const Glyph& {
        const Glyph* g = font.find(static_cast<unsigned char>(c));
        if (!g) throw std::out_of_range("Key not found");
        return *g;
    };
    TextExtent e;
    e.left = glyph(text.front()).x_offset;
    std::int32_t pen = e.left;
    for (char c : text) {
        const Glyph& g = glyph(c);
        e.top = std::min<std::int32_t>(e.top, g.y_offset);
        e.bottom = std::max<std::int32_t>(e.bottom, g.y_offset + static_cast<std::int32_t>(g.height));
        pen += g.x_advance;
    }
    const Glyph& last = glyph(text.back());
    // The last glyph counts with its width, not its advance: two glyphs with offset 1, advance 8
    // and width 6 move the pen to 17, and right is 17 - 8 + 6 = 15.
    e.right = pen - last.x_advance + static_cast<std::int32_t>(last.width);
    return e;
}

namespace {

// Draws the glyph of c (or of "?") at the pen position and returns the next one.
std::int32_t draw_glyph(const Canvas& canvas, const BitmapFont& font, std::int32_t x, std::int32_t y,
                        std::uint32_t colour, char32_t c) {
    const Glyph* g = font.find(c);
    if (!g) g = font.find('?');
    // With neither glyph present nothing is drawn and the pen stays put.
    if (!g) return x;
    const MaskView mask{g->pixels, static_cast<std::int32_t>(g->width), static_cast<std::int32_t>(g->height),
                        static_cast<std::int32_t>(g->stride)};
    draw_mask(canvas, mask, x + g->x_offset, y + g->y_offset, colour);
    return x + g->x_advance;
}

} // namespace

void draw_text(const Canvas& canvas, const BitmapFont& font, std::int32_t x, std::int32_t y, std::uint32_t colour,
               std::string_view text) {
    brisk::text::Utf8Decoder decoder(text);
    for (char32_t c = decoder.next(); c != 0; c = decoder.next()) x = draw_glyph(canvas, font, x, y, colour, c);
}

void draw_text_bytes(const Canvas& canvas, const BitmapFont& font, std::int32_t x, std::int32_t y,
                     std::uint32_t colour, std::string_view text) {
    // The cast keeps byte 0xE9 as id 233 where char is signed.
    for (char c : text) x = draw_glyph(canvas, font, x, y, colour, static_cast<unsigned char>(c));
}

} // namespace qor
