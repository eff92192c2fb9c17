#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

#include "framework/gui/canvas.h"
#include "framework/gui/images.h"
#include "framework/gui/scale.h"

namespace qor {

struct Glyph {
    const std::uint8_t* pixels;   // top-left byte inside the font's atlas
    std::uint32_t width;
    std::uint32_t height;
    std::int64_t stride;
    std::int16_t x_offset;
    std::int16_t y_offset;
    std::int16_t x_advance;
};

struct TextExtent {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TextExtent&) const = default;
};

// A bitmap font over an 8-bit atlas, keyed by character code. Its glyph
// metrics are device pixels of the zoom it was rasterised at.
class BitmapFont {
public:
    BitmapFont() = default;
    BitmapFont(const BitmapFont& other) { *this = other; }
    BitmapFont& operator=(const BitmapFont& other);

    const Glyph* find(std::uint32_t id) const {
        const auto it = glyphs_.find(id);
        return it == glyphs_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return glyphs_.size(); }
    const MaskImage& atlas() const { return atlas_; }
    Scale scale() const { return atlas_.scale; }

private:
    friend BitmapFont load_font(const MaskImage& atlas, std::span<const std::uint8_t> description, Scale scale);
    MaskImage atlas_;   // its scale is the font's
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
};

// Parses an AngelCode BMFont binary description (version 3) over a copy of
// the atlas, rasterised at scale (which the copy then carries too). Only the
// characters block is read; the first record of an id wins.
BitmapFont load_font(const MaskImage& atlas, std::span<const std::uint8_t> description, Scale scale = {});

// The extent of text (one glyph per byte) relative to the pen position.
// Throws std::out_of_range when a byte has no glyph.
TextExtent measure_text(const BitmapFont& font, std::string_view text);

// Draws UTF-8 text with its first pen position at (x, y), y being the top of
// the line; characters without a glyph are drawn as "?". Throws
// brisk::text::DecodeError for text that is not UTF-8.
void draw_text(const Canvas& canvas, const BitmapFont& font, std::int32_t x, std::int32_t y, std::uint32_t colour,
               std::string_view text);

// The same with one glyph per byte, as measure_text counts them (Latin-1
// text); bytes without a glyph are drawn as "?".
void draw_text_bytes(const Canvas& canvas, const BitmapFont& font, std::int32_t x, std::int32_t y,
                     std::uint32_t colour, std::string_view text);

} // namespace qor
