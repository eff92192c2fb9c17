#pragma once

#include <cstdint>
#include <span>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/canvas.h"
#include "framework/gui/menu_entry.h"

// How the toolkit draws a popup menu where the platform has none: a framed
// list in the colours of the editor's dropdowns, with separators and the
// entry under the pointer highlighted.
namespace qor::menu_face {

inline constexpr std::uint32_t kFill = 0xFF161A1F;
inline constexpr std::uint32_t kBorder = 0xFF98AEB2;
inline constexpr std::uint32_t kText = 0xFFE1E1E0;
inline constexpr std::uint32_t kHoverFill = 0xFF2E7599;
inline constexpr std::uint32_t kHoverText = 0xFFFFFFFF;
inline constexpr std::uint32_t kSeparator = 0xFF4A5B61;
inline constexpr std::int32_t kInset = 3;            // border and the space inside it
inline constexpr std::int32_t kRowHeight = 20;
inline constexpr std::int32_t kSeparatorHeight = 7;
inline constexpr std::int32_t kPaddingX = 12;
inline constexpr std::int32_t kTextTop = 3;
inline constexpr std::int32_t kMinWidth = 96;
// The mark of a checked entry: a small square in the padding before its name.
inline constexpr Rect kCheckMark{5, 8, 9, 12};   // relative to the entry's row

// Sizes, rectangles and positions are layout pixels of the zoom the font
// was rasterised at (the popup's device size is that scale's to_device of
// the size, and a device position maps back with its to_layout), so the
// entries are hit where they are drawn at every zoom.

Size size(const BitmapFont& font, std::span<const MenuEntry> entries);
// The rectangle of entry index inside a menu of this width.
Rect entry_rect(std::span<const MenuEntry> entries, std::int32_t width, std::size_t index);
// The entry that can be chosen at (x, y), or -1 (outside, a separator, the border).
int entry_at(std::span<const MenuEntry> entries, Size size, std::int32_t x, std::int32_t y);
// The choosable entry after (step 1) or before (step -1) entry from, going
// round; from -1 starts at the top or the bottom. -1 when there is none.
int next_entry(std::span<const MenuEntry> entries, int from, int step);
// Draws the menu over the canvas's top-left size pixels (canvas and font at
// the same zoom); hover is an entry index or -1.
void draw(const Canvas& canvas, const BitmapFont& font, std::span<const MenuEntry> entries, int hover);
// Where a menu of this (device) size opens for a point on the screen: its top-left
// corner at the point, moved left or opened upwards where it would leave the screen.
Rect place(Point at, Size size, const Rect& screen);

} // namespace qor::menu_face
