// Feeds arbitrary bytes to the bitmap-font description reader, then measures
// and draws text with whatever glyphs it found.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "framework/gui/bitmap_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::MaskImage atlas = [] {
        qor::MaskImage a;
        a.width = 64;
        a.height = 32;
        a.bytes.assign(64 * 32, 200);
        return a;
    }();
    const qor::BitmapFont font = qor::load_font(atlas, std::span<const std::uint8_t>(data, size));
    std::vector<std::uint32_t> pixels(40 * 20);
    const qor::Canvas canvas{pixels.data(), 40, 20, 40};
    qor::draw_text(canvas, font, -3, 2, 0xFFFFFFFF, "Ag?\xC3\xA9");
    try {
        qor::measure_text(font, "Ag?");
    } catch (const std::out_of_range&) {
    }
    return 0;
}
