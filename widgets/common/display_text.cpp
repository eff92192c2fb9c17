#include "widgets/common/display_text.h"

#include <algorithm>

#include "text/utf8_decoder.h"

namespace Morvane {

namespace {

// The glyph draw_text puts down for c.
const qor::Glyph* glyph_for(const qor::BitmapFont& font, char32_t c) {
    const qor::Glyph* g = font.find(c);
    return g ? g : font.find('?');
}

// Calls f with every character as draw reads it; stops at a NUL as the decoder does.
template <class F>
void for_each_character(std::string_view text, bool utf8, F f) {
    if (utf8) {
        brisk::text::Utf8Decoder decoder(text);   // validated when the text was set
        for (char32_t c = decoder.next(); c != 0; c = decoder.next()) f(c);
    } else {
        for (char c : text) f(static_cast<unsigned char>(c));
    }
}

} // namespace

DisplayText::DisplayText(std::string text) : text_(std::move(text)), utf8_(brisk::text::is_utf8(text_)) {}

void DisplayText::draw(const qor::Canvas& canvas, const qor::BitmapFont& font, std::int32_t x, std::int32_t y,
                       std::uint32_t colour) const {
    if (utf8_)
        qor::draw_text(canvas, font, x, y, colour, text_);
    else
        qor::draw_text_bytes(canvas, font, x, y, colour, text_);
}

qor::TextExtent DisplayText::extent(const qor::BitmapFont& font) const {
    // measure_text's rule over the glyphs drawn: the first glyph's x offset,
    // the advances of all but the last, the last glyph's width.
    qor::TextExtent e;
    const qor::Glyph* last = nullptr;
    std::int32_t pen = 0;
    for_each_character(text_, utf8_, [&](char32_t c) {
        const qor::Glyph* g = glyph_for(font, c);
        if (!g) return;
        if (!last) pen = e.left = g->x_offset;
        e.top = std::min<std::int32_t>(e.top, g->y_offset);
        e.bottom = std::max<std::int32_t>(e.bottom, g->y_offset + static_cast<std::int32_t>(g->height));
        pen += g->x_advance;
        last = g;
    });
    if (last) e.right = pen - last->x_advance + static_cast<std::int32_t>(last->width);
    // Glyph metrics are device pixels of the font's zoom; the extent is given in layout units.
    const qor::Scale s = font.scale();
    if (s == qor::Scale{}) return e;
    const std::int32_t left = qor::layout_length(s, e.left), top = qor::layout_length(s, e.top);
    return {left, top, left + qor::layout_length(s, e.right - e.left), top + qor::layout_length(s, e.bottom - e.top)};
}

} // namespace Morvane
