// What a zoom's font costs when the editor first asks for it: decoding the
// embedded atlas and reading the glyph table (toolkit_font does this once).
#include <benchmark/benchmark.h>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/font_resources.h"

namespace {

void BM_LoadFontAtZoom(benchmark::State& state) {
    const qor::Scale scale = *qor::Scale::exactly(static_cast<std::int32_t>(state.range(0)));
    const qor::FontResources ids = qor::font_resources(scale);
    const auto png = qor::find_resource(ids.atlas, qor::ResourceType::Png);
    const auto fnt = qor::find_resource(ids.description, qor::ResourceType::Data);
    std::size_t atlas_bytes = 0;
    for (auto _ : state) {
        const qor::BitmapFont font = qor::load_font(qor::decode_mask(png), fnt, scale);
        atlas_bytes = font.atlas().bytes.size();
        benchmark::DoNotOptimize(font.find('H'));
    }
    state.counters["atlas_bytes"] = static_cast<double>(atlas_bytes);
    state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_LoadFontAtZoom)->Arg(100)->Arg(125)->Arg(150)->Arg(175)->Arg(200)->Arg(250)->Arg(300)
    ->Unit(benchmark::kMicrosecond);

} // namespace
