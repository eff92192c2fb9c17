#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/gui/canvas.h"

namespace qor {

// An opaque colour image, pixels 0xFFRRGGBB, row-major, stride = width.
// width and height are device pixels of the zoom it was drawn at; its
// layout size is scale.to_layout of them.
struct ColorImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::vector<std::uint32_t> pixels;
    Scale scale{};

    Canvas view() const {
        return {const_cast<std::uint32_t*>(pixels.data()), static_cast<std::int32_t>(width),
                static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), scale, {}};
    }
};

// An 8-bit coverage image, row-major, stride = width; sizes and scale as
// for ColorImage.
struct MaskImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::vector<std::uint8_t> bytes;
    Scale scale{};

    MaskView view() const {
        return {bytes.data(), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                static_cast<std::int32_t>(width), scale, {}};
    }
};

// The largest image the decoders accept: per side, in pixels and in bytes of
// PNG data. Frame strips are long and narrow (the knob strip is 36 x 4572,
// 108 x 13716 at 300 %), so the side limit is generous, and the pixel count,
// which bounds the memory, holds the largest skin image at 300 % (the five
// modulator panels, 1980 x 4170) with room to spare.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 4096u * 4096u;
inline constexpr std::size_t kMaxPngBytes = 16u << 20;

// Decode PNG data in its own format (no colour conversion). Anything else,
// or a PNG larger than the limits above, gives a 0 x 0 image without being
// decoded.
MaskImage decode_mask(std::span<const std::uint8_t> png);
ColorImage decode_color(std::span<const std::uint8_t> png);

} // namespace qor
