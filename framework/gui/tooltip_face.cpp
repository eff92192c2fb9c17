/*
 * Measures, paints and positions the tooltip label. The size is the sum of the glyph advances plus
 * padding, and draw fills just that area. Placing works in screen pixels, so a layout size has to
 * be converted to device pixels first.
 */
#include "framework/gui/tooltip_face.h"

#include <algorithm>

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace qor::tooltip_face {

namespace {

std::int32_t advance(const BitmapFont& font, unsigned char c) {
    const Glyph* g = font.find(c);
    if (!g) g = font.find('?');
    return g ? g->x_advance : 0;
}

} // namespace

Size size(const BitmapFont& font, std::string_view text) {
    std::int32_t width = 0;
    for (char c : text) width += advance(font, static_cast<unsigned char>(c));
    return {2 * kPaddingX + layout_length(font.scale(), width), kHeight};
}

Size largest(const BitmapFont& font, std::size_t max_bytes) {
    std::int32_t widest = 0;
    // Missing glyphs count as '?', just as they do when a text is measured.
    for (unsigned c = 0; c < 256; ++c) widest = std::max(widest, advance(font, static_cast<unsigned char>(c)));
    return {2 * kPaddingX + layout_length(font.scale(), widest * static_cast<std::int32_t>(max_bytes)),
            kHeight};
}

void draw(const Canvas& canvas, const BitmapFont& font, std::string_view text) {
    const Size s = size(font, text);
    const Canvas label = view_part(canvas, {0, 0, s.width, s.height});
    fill_rect(label, {0, 0, s.width, s.height}, kBorder);
    fill_rect(label, {1, 1, s.width - 1, s.height - 1}, kFill);
    draw_text_bytes(label, font, kPaddingX, kTextTop, kText, text);
}

Rect place(Point anchor, Size size, const Rect& screen) {
    std::int32_t x = anchor.x - size.width / 2, y = anchor.y;
    // The left edge wins over the right: on a screen from 0 to 100, a 120 wide label anchored at
    // 50 goes from -10 to -20, then to 0.
    x = std::max(std::min(x, screen.right - size.width), screen.left);
    y = std::max(std::min(y, screen.bottom - size.height), screen.top);
    return {x, y, x + size.width, y + size.height};
}

} // namespace qor::tooltip_face
