// What the skin at a zoom costs the first editor of a process: decoding the
// images embedded for that zoom (what Skin does), against painting them all
// in the process with the skin's own painters (what drawing them on demand
// would cost instead).
#include <benchmark/benchmark.h>

#include <cstddef>

#include "framework/gui/toolkit_font.h"
#include "tools/generators/skin/painters.h"
#include "widgets/common/skin.h"

namespace {

qor::Scale zoom(const benchmark::State& state) { return *qor::Scale::exactly(static_cast<std::int32_t>(state.range(0))); }

void BM_SkinDecodeAtZoom(benchmark::State& state) {
    const qor::Scale scale = zoom(state);
    for (auto _ : state) {
        const Morvane::Skin skin(scale);
        benchmark::DoNotOptimize(skin.mask(102).bytes.data());
    }
}
BENCHMARK(BM_SkinDecodeAtZoom)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinPaintAtZoom(benchmark::State& state) {
    const qor::Scale scale = zoom(state);
    const qor::BitmapFont& font = qor::toolkit_font(scale);
    std::size_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (auto painters : {skin::knob_painters(), skin::icon_painters(), skin::label_painters(),
                              skin::face_painters(), skin::background_painters()})
            for (const skin::Painter& painter : painters) {
                const skin::Image image = painter.paint(font, scale);
                pixels += image.pixels.size();
                benchmark::DoNotOptimize(image.pixels.data());
            }
    }
    state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_SkinPaintAtZoom)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
