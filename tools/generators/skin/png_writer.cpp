#include "tools/generators/skin/png_writer.h"

#include <cstdint>
#include <vector>

#include <stb_image_write.h>

namespace skin {

bool write_png(const std::string& path, const Image& image, Morvane::skin::ImageKind kind) {
    const int channels = kind == Morvane::skin::ImageKind::Mask ? 1 : 3;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * static_cast<std::size_t>(channels));
    for (std::uint32_t p : image.pixels) {
        if (channels == 3) {
            bytes.push_back(static_cast<std::uint8_t>(p >> 16));
            bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        }
        bytes.push_back(static_cast<std::uint8_t>(p));
    }
    // Unfiltered rows: the editor decodes the skin every time a process
    // first opens it, and undoing per-row filters is most of that work; the
    // skin's flat surfaces compress about as well without them.
    stbi_write_force_png_filter = 0;
    return stbi_write_png(path.c_str(), image.device_width, image.device_height, channels, bytes.data(),
                          image.device_width * channels) != 0;
}

} // namespace skin
