#pragma once

#include "framework/gui/bitmap_font.h"
#include "framework/gui/scale.h"

namespace qor {

// The interface's bitmap font from the library's resources, rasterised at
// this zoom, loaded on its first use (from any thread) and kept for the
// process's life. Draws the toolkit's own tooltip and menus.
const BitmapFont& toolkit_font(Scale scale);

// The font at 100 %.
const BitmapFont& toolkit_font();

} // namespace qor
