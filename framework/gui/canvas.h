#pragma once

#include <cstdint>

#include "framework/gui/geometry.h"
#include "framework/gui/scale.h"

namespace qor {

// A view of 0xAARRGGBB pixels; never owns them. width, height and stride
// are in device pixels. A view drawn at a zoom also knows where its first
// pixel lies in layout units of what it views (the window, or an image),
// so that edges round the same way whichever view draws them.
struct Canvas {
    std::uint32_t* pixels = nullptr;   // the view's top-left pixel
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    Scale scale{};
    Point origin{};                    // layout position of pixels[0]

    std::uint32_t* row(std::int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A view of 8-bit coverage bytes; stride is in bytes. Sizes, scale and
// origin as for Canvas.
struct MaskView {
    const std::uint8_t* bytes = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    Scale scale{};
    Point origin{};

    const std::uint8_t* row(std::int32_t y) const { return bytes + static_cast<std::ptrdiff_t>(y) * stride; }
};

} // namespace qor
