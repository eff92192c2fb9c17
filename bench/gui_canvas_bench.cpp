// Costs of the pixel primitives a repaint is made of.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/pixels.h"

namespace {

void BM_FullWindowImageCopy(benchmark::State& state) {
    // Both images have the same size and a stride equal to their width, so the copy covers every
    // pixel with no clipping or gaps between rows.
    std::vector<std::uint32_t> src(1046 * 674, 0xFF336699), dst(1046 * 674);
    const qor::Canvas source{src.data(), 1046, 674, 1046}, canvas{dst.data(), 1046, 674, 1046};
    for (auto _ : state) {
        qor::copy_image(source, canvas, 0, 0);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_FullWindowImageCopy);

// A 40-character label in a synthetic 8 x 12 font with realistic coverage.
void BM_DrawLabel(benchmark::State& state) {
    qor::MaskImage atlas;
    atlas.width = 256;
    atlas.height = 64;
    atlas.bytes.resize(256 * 64);
    for (std::size_t i = 0; i < atlas.bytes.size(); ++i) atlas.bytes[i] = static_cast<std::uint8_t>((i * 37) % 256);
    std::vector<std::uint8_t> desc = {'B', 'M', 'F', 3, 4};
    // Appends the low n bytes of v, lowest first: 1900 in four bytes becomes 6C 07 00 00.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) desc.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The block's size in bytes: 95 characters, 32 to 126, at 20 bytes each (one 4-byte field and
    // eight of 2 bytes). It must change with the loop below.
    put(95 * 20, 4);
    for (std::uint32_t c = 32; c < 127; ++c) {
        put(c, 4);
        // 32 cells of 8 pixels fill the 256-pixel atlas row, and rows are 13 apart: 'A' (65) lands
        // at x 8, y 26.
        put((c % 32) * 8, 2);
        put((c / 32) * 13, 2);
        put(8, 2);
        put(12, 2);
        put(0, 2);
        put(1, 2);
        put(8, 2);
        put(0, 2);
    }
    const qor::BitmapFont font = qor::load_font(atlas, desc);
    std::vector<std::uint32_t> pixels(400 * 20, 0xFF000000);
    const qor::Canvas canvas{pixels.data(), 400, 20, 400};
    for (auto _ : state) {
        qor::draw_text(canvas, font, 2, 2, 0xFFF1EADD, "Filter1 Cutoff 22000.0 Hz  Reverb Mix 50");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DrawLabel);

} // namespace
