// Feeds arbitrary bytes to the PNG decoders the skin images go through.
#include <cstddef>
#include <cstdint>

#include "framework/gui/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const qor::MaskImage mask = qor::decode_mask(bytes);
    const qor::ColorImage colour = qor::decode_color(bytes);
    if (mask.bytes.size() != mask.width * mask.height || colour.pixels.size() != colour.width * colour.height)
        __builtin_trap();
    return 0;
}
