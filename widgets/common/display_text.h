#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/canvas.h"

namespace Morvane {

// Text a widget shows. How its bytes are read is decided once, when the
// text is set, so that drawing never throws: UTF-8 when they are UTF-8,
// otherwise one glyph per byte (Latin-1), which is how old preset names and
// measure_text read them.
class DisplayText {
public:
    DisplayText() = default;
    explicit DisplayText(std::string text);

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }
    bool operator==(std::string_view other) const { return text_ == other; }

    // The pen starts at (x, y), y being the top of the line; a character
    // without a glyph is drawn as "?".
    void draw(const qor::Canvas& canvas, const qor::BitmapFont& font, std::int32_t x, std::int32_t y,
              std::uint32_t colour) const;

    // The extent of exactly what draw puts down, relative to the pen: the
    // same as measure_text for text whose bytes all have glyphs, and
    // defined for any text.
    qor::TextExtent extent(const qor::BitmapFont& font) const;

private:
    std::string text_;
    bool utf8_ = true;
};

} // namespace Morvane
