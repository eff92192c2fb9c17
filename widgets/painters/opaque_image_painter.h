#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/images.h"

namespace Morvane {

// A PointPainter that copies a whole colour image (no blending).
struct OpaqueImagePainter {
    const qor::ColorImage* image;

    void operator()(qor::Canvas canvas, std::int32_t x, std::int32_t y) const;
};

} // namespace Morvane
