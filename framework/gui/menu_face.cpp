/*
 * Lays out, hit-tests and draws a popup menu as one vertical stack of rows. Nothing is stored
 * between calls: the row positions are worked out again from the entries each time, starting at
 * kInset. Drawing and hit-testing therefore agree as long as both get the same entries and the
 * size computed for them.
 */
#include "framework/gui/menu_face.h"

#include <algorithm>

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"
#include "text/utf8_decoder.h"

namespace qor::menu_face {

namespace {

std::int32_t row_height(const MenuEntry& e) { return e.separator ? kSeparatorHeight : kRowHeight; }

// The pen advance of UTF-8 text as draw_text moves it, in layout pixels.
std::int32_t text_width(const BitmapFont& font, std::string_view text) {
    // Advances are device pixels, so they are summed first and converted once; converting glyph by
    // glyph would add up rounding errors.
    std::int32_t width = 0;
    // A name that fails to decode keeps the width summed so far.
    try {
        brisk::text::Utf8Decoder decoder(text);
        for (char32_t c = decoder.next(); c != 0; c = decoder.next()) {
            const Glyph* g = font.find(c);
            if (!g) g = font.find('?');
            if (g) width += g->x_advance;
        }
    } catch (const brisk::text::DecodeError&) {
    }
    return layout_length(font.scale(), width);
}

} // namespace

Size size(const BitmapFont& font, std::span<const MenuEntry> entries) {
    // Two rows around a separator give a height of 6 + 20 + 7 + 20 = 53.
    std::int32_t width = kMinWidth, height = 2 * kInset;
    for (const MenuEntry& e : entries) {
        height += row_height(e);
        if (!e.separator) width = std::max(width, 2 * kPaddingX + text_width(font, e.name));
    }
    return {width, height};
}

Rect entry_rect(std::span<const MenuEntry> entries, std::int32_t width, std::size_t index) {
    std::int32_t top = kInset;
    for (std::size_t i = 0; i < index && i < entries.size(); ++i) top += row_height(entries[i]);
    // An index past the end gives an empty rectangle below the last row.
    const std::int32_t h = index < entries.size() ? row_height(entries[index]) : 0;
    return {kInset, top, width - kInset, top + h};
}

int entry_at(std::span<const MenuEntry> entries, Size size, std::int32_t x, std::int32_t y) {
    if (x < kInset || x >= size.width - kInset) return -1;
    std::int32_t top = kInset;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t bottom = top + row_height(entries[i]);
        if (y >= top && y < bottom) return entries[i].separator ? -1 : static_cast<int>(i);
        top = bottom;
    }
    return -1;
}

int next_entry(std::span<const MenuEntry> entries, int from, int step) {
    const int n = static_cast<int>(entries.size());
    if (n == 0) return -1;
    // Starts one step outside the list: with four entries, step 1 goes from 3 to 0, and step -1
    // from 0 to 3.
    int i = from < 0 ? (step > 0 ? n - 1 : 0) : from;
    // The n-th step comes back to the starting entry, so a lone choosable entry finds itself.
    for (int k = 0; k < n; ++k) {
        i = (i + step + n) % n;
        if (!entries[static_cast<std::size_t>(i)].separator) return i;
    }
    return -1;
}

void draw(const Canvas& canvas, const BitmapFont& font, std::span<const MenuEntry> entries, int hover) {
    const Size s = size(font, entries);
    const Canvas menu = view_part(canvas, {0, 0, s.width, s.height});
    fill_rect(menu, {0, 0, s.width, s.height}, kBorder);
    // Painted over the border colour, leaving a frame one layout pixel wide.
    fill_rect(menu, {1, 1, s.width - 1, s.height - 1}, kFill);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Rect r = entry_rect(entries, s.width, i);
        if (entries[i].separator) {
            const std::int32_t y = r.top + kSeparatorHeight / 2;
            fill_rect(menu, {r.left + kPaddingX / 2, y, r.right - kPaddingX / 2, y + 1}, kSeparator);
            continue;
        }
        const bool hovered = static_cast<int>(i) == hover;
        if (hovered) fill_rect(menu, r, kHoverFill);
        if (entries[i].checked)
            fill_rect(menu, {kCheckMark.left, r.top + kCheckMark.top, kCheckMark.right, r.top + kCheckMark.bottom},
                      hovered ? kHoverText : kText);
        try {
            draw_text(menu, font, kPaddingX, r.top + kTextTop, hovered ? kHoverText : kText, entries[i].name);
        } catch (const brisk::text::DecodeError&) {
            // PopupMenu keeps names UTF-8; anything else shows what decoded.
        }
    }
}

Rect place(Point at, Size size, const Rect& screen) {
    std::int32_t x = at.x, y = at.y;
    if (x + size.width > screen.right) x = screen.right - size.width;
    // On a screen 1080 high, a 200-high menu at y 1000 opens upwards from 800; without room above,
    // it sits against the bottom edge.
    if (y + size.height > screen.bottom) y = at.y - size.height >= screen.top ? at.y - size.height : screen.bottom - size.height;
    // Clamped last, so a menu larger than the screen keeps its top-left corner visible.
    x = std::max(x, screen.left);
    y = std::max(y, screen.top);
    return {x, y, x + size.width, y + size.height};
}

} // namespace qor::menu_face
