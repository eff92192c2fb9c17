#pragma once

#include "framework/gui/bitmap_font.h"

namespace qor {

// The interface's bitmap font from the library's resources, loaded on first
// use and kept for the process's life. Draws the toolkit's own tooltip and
// menus.
const BitmapFont& toolkit_font();

} // namespace qor
