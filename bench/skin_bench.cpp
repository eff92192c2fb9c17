// What the skin at a zoom costs the first editor of a process: decoding the
// images embedded for that zoom (what Skin does), against painting them all
// in the process with the skin's own painters (what drawing them on demand
// would cost instead); and the memory a zoom keeps resident.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "editor/editor.h"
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

// What a zoom adds to the process's resident memory while an editor shows
// it, counted rather than timed: the skin's decoded images and the font's
// atlas and glyph table at that zoom (both shared by every editor at the
// zoom), and the window buffer each editor at it has of its own.
void BM_ResidentBytesAtZoom(benchmark::State& state) {
    const qor::Scale scale = zoom(state);
    const Morvane::Skin skin(scale);
    for (auto _ : state) benchmark::DoNotOptimize(skin.scale());
    double images = 0;
    for (const Morvane::skin::SkinImage& image : Morvane::skin::kSkinImages) {
        if (image.id == Morvane::skin::kFontAtlasImage) continue;   // the font's, counted with it
        images += image.kind == Morvane::skin::ImageKind::Mask
                      ? static_cast<double>(skin.mask(image.id).bytes.size())
                      : static_cast<double>(skin.colour(image.id).pixels.size() * sizeof(std::uint32_t));
    }
    const double font = static_cast<double>(skin.font.atlas().bytes.size() + skin.font.size() * sizeof(qor::Glyph));
    const qor::Size window = Morvane::Editor::device_size_at(scale);
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["skin_MB"] = images / kMB;
    state.counters["font_MB"] = font / kMB;
    state.counters["window_MB"] = static_cast<double>(window.width) * window.height * sizeof(std::uint32_t) / kMB;
}
BENCHMARK(BM_ResidentBytesAtZoom)->ArgName("zoom")->DenseRange(100, 200, 25)->Arg(250)->Arg(300)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
