#pragma once

#include <string>

#include "resources/skin_images.h"
#include "tools/generators/skin/draw.h"

namespace skin {

// Writes a mask as a 1-channel grey PNG (its blue channel) or a colour image
// as a 3-channel RGB PNG. Returns false when the file cannot be written.
bool write_png(const std::string& path, const Image& image, Morvane::skin::ImageKind kind);

} // namespace skin
