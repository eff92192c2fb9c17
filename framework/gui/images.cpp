#include "framework/gui/images.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The decoder's output never needs more than a largest image at four 16-bit
// channels; a compressed stream that inflates beyond it is refused.
constexpr std::size_t kMaxInflated = std::size_t{qor::kMaxImagePixels} * 8 + qor::kMaxImageSide;

void* bounded_malloc(std::size_t size) { return size > kMaxInflated ? nullptr : std::malloc(size); }
void* bounded_realloc(void* p, std::size_t size) { return size > kMaxInflated ? nullptr : std::realloc(p, size); }

} // namespace

// stb_image built here with its PNG decoder alone: nothing else in the
// library can be asked to parse TGA, PSD, GIF or HDR data.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384  // qor::kMaxImageSide
#define STBI_MALLOC(size) bounded_malloc(size)
#define STBI_REALLOC(p, size) bounded_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
static_assert(STBI_MAX_DIMENSIONS == qor::kMaxImageSide, "the decoder's own side limit is the toolkit's");

namespace qor {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The size a PNG's header declares, read before anything is decoded:
// IHDR is the first chunk, width and height big-endian at bytes 16..23.
bool acceptable_png(std::span<const std::uint8_t> png) {
    if (png.size() < 24 || png.size() > kMaxPngBytes) return false;
    if (std::memcmp(png.data(), kPngSignature, sizeof kPngSignature) != 0) return false;
    if (std::memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
               png[at + 3];
    };
    const std::uint32_t width = be32(16), height = be32(20);
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
    if (std::uint64_t{width} * height > kMaxImagePixels) return false;
    // Every chunk must fit in the data, and image data chunks must hold
    // bytes: the decoder copies an empty one through a null buffer.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = be32(at);
        if (length > png.size() - at - 8) return false;
        if (length == 0 && std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) return false;
        at += 12 + std::size_t{length};
    }
    return true;
}

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};

    explicit Decoded(std::span<const std::uint8_t> png) {
        if (!acceptable_png(png)) return;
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
    // A greyscale PNG: one byte per pixel, taken as it is (of anything else,
    // the first channel).
    image.bytes.resize(image.width * image.height);
    const unsigned char* p = d.data.get();
    for (std::uint8_t& b : image.bytes) {
        b = *p;
        p += d.channels;
    }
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
