#pragma once

#include <span>

#include "framework/gui/bitmap_font.h"
#include "resources/skin_images.h"
#include "tools/generators/skin/draw.h"

// The skin generator's painters: each draws one image of the skin table.
namespace skin {

struct Painter {
    int id;
    Morvane::skin::ImageKind kind;  // what the painter makes; checked against the table
    // Draws the image at a zoom, in the font rasterised at that zoom.
    Image (*paint)(const qor::BitmapFont& font, qor::Scale scale);
};

std::span<const Painter> knob_painters();
std::span<const Painter> icon_painters();
std::span<const Painter> label_painters();
std::span<const Painter> face_painters();
std::span<const Painter> background_painters();

} // namespace skin
