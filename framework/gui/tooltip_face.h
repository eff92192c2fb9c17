#pragma once

#include <cstdint>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/canvas.h"

// How the toolkit draws its tooltip where the platform has none: a small
// framed label in the editor's panel colours.
namespace qor::tooltip_face {

inline constexpr std::uint32_t kFill = 0xFF314047;     // the popup panels' interior
inline constexpr std::uint32_t kBorder = 0xFF98AEB2;   // and their border
inline constexpr std::uint32_t kText = 0xFFF1EADD;
inline constexpr std::int32_t kPaddingX = 6;
inline constexpr std::int32_t kTextTop = 3;
inline constexpr std::int32_t kHeight = 20;

// Sizes are layout pixels of the zoom the font was rasterised at (the
// popup's device size is that scale's to_device of them); the text keeps
// the font's own spacing at the device.

// The tooltip's size for text (one glyph per byte).
Size size(const BitmapFont& font, std::string_view text);
// The size no tooltip of at most max_bytes bytes exceeds.
Size largest(const BitmapFont& font, std::size_t max_bytes);
// Draws the tooltip over the canvas's top-left size(text) layout pixels;
// canvas and font at the same zoom.
void draw(const Canvas& canvas, const BitmapFont& font, std::string_view text);
// Where a tooltip of this size goes on the screen (screen pixels, so the
// device size): centred horizontally on anchor, its top edge at anchor,
// moved inside screen where it would leave it.
Rect place(Point anchor, Size size, const Rect& screen);

} // namespace qor::tooltip_face
