#include "framework/gui/images.h"

#include <climits>
#include <memory>

#include <stb/stb_image.h>

namespace qor {

namespace {

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};

    explicit Decoded(std::span<const std::uint8_t> png) {
        if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return;
        data.reset(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 0));
    }
    bool ok() const { return data != nullptr && width > 0 && height > 0; }
};

} // namespace

MaskImage decode_mask(std::span<const std::uint8_t> png) {
    const Decoded d(png);
    MaskImage image;
    if (!d.ok()) return image;
    image.width = static_cast<std::uint64_t>(d.width);
    image.height = static_cast<std::uint64_t>(d.height);
    // A greyscale PNG: one byte per pixel, taken as it is.
    image.bytes.assign(d.data.get(), d.data.get() + image.width * image.height);
    return image;
}

ColorImage decode_color(std::span<const std::uint8_t> png) {
    const Decoded d(png);
    ColorImage image;
    if (!d.ok()) return image;
    image.width = static_cast<std::uint64_t>(d.width);
    image.height = static_cast<std::uint64_t>(d.height);
    image.pixels.resize(image.width * image.height);
    const unsigned char* p = d.data.get();
    // An RGB PNG has three bytes per pixel; a grey one is spread over the
    // three channels rather than read past its end.
    for (std::uint32_t& pixel : image.pixels) {
        const std::uint32_t r = p[0];
        const std::uint32_t g = d.channels >= 3 ? p[1] : r;
        const std::uint32_t b = d.channels >= 3 ? p[2] : r;
        pixel = 0xFF000000u | r << 16 | g << 8 | b;
        p += d.channels;
    }
    return image;
}

} // namespace qor
