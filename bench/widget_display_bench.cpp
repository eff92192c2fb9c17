// The display widgets after a change: the filter graph re-sampled, rebuilt
// and painted when a cutoff moves, and the wave display after a new table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/images.h"
#include "framework/gui/pixels.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/wave_display.h"

namespace {

constexpr std::uint32_t kBackground = 0xFF101417;

// A buffer the size of the widget, its background restored before each
// paint as the panel under it would.
struct Target {
    Target(std::int32_t w, std::int32_t h)
        : pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kBackground),
          canvas{pixels.data(), w, h, w}, clip{0, 0, w, h} {}
    void clear() { qor::fill_rect(canvas, clip, kBackground); }
    std::vector<std::uint32_t> pixels;
    qor::Canvas canvas;
    qor::Rect clip;
};

// Both filters of the synth page's graph; the first one's cutoff sweeps.
void BM_FilterGraphCutoffChange(benchmark::State& state) {
    qor::Editor editor(300, 200);
    Morvane::FilterGraph graph(editor, 0, 0, 230, 114, -60, 20);
    Target target(230, 114);
    graph.set_filter(1, 5, 300.0, 0.4);
    double cutoff = 100.0;
    for (auto _ : state) {
        cutoff = cutoff > 15000.0 ? 100.0 : cutoff * 1.01;
        graph.set_filter(0, 1, cutoff, 0.7);
        target.clear();
        graph.draw(target.canvas, target.clip);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
BENCHMARK(BM_FilterGraphCutoffChange)->Unit(benchmark::kMicrosecond);

// Both channels changed, the comb's exponential included.
void BM_FilterGraphBothChannelsChange(benchmark::State& state) {
    qor::Editor editor(300, 200);
    Morvane::FilterGraph graph(editor, 0, 0, 230, 114, -60, 20);
    Target target(230, 114);
    double cutoff = 100.0;
    for (auto _ : state) {
        cutoff = cutoff > 15000.0 ? 100.0 : cutoff * 1.01;
        graph.set_filter(0, 2, cutoff, 0.7);
        graph.set_filter(1, 8, cutoff * 0.5, 0.6);
        target.clear();
        graph.draw(target.canvas, target.clip);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
BENCHMARK(BM_FilterGraphBothChannelsChange)->Unit(benchmark::kMicrosecond);

// A repaint without a change: the stored cells only.
void BM_FilterGraphRepaint(benchmark::State& state) {
    qor::Editor editor(300, 200);
    Morvane::FilterGraph graph(editor, 0, 0, 230, 114, -60, 20);
    Target target(230, 114);
    graph.set_filter(0, 1, 800.0, 0.7);
    graph.set_filter(1, 5, 300.0, 0.4);
    for (auto _ : state) {
        target.clear();
        graph.draw(target.canvas, target.clip);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
BENCHMARK(BM_FilterGraphRepaint)->Unit(benchmark::kMicrosecond);

// The wave slot's display with a new table on every paint.
void BM_WaveDisplaySetWave(benchmark::State& state) {
    qor::Editor editor(300, 200);
    const qor::MaskImage icon{23, 21, std::vector<std::uint8_t>(23 * 21, 200)};
    Morvane::WaveDisplay wave(1, editor, 0, 0, 120, 50, icon.view(), icon.view());
    Target target(120, 50);
    std::vector<float> tables[2] = {std::vector<float>(2048), std::vector<float>(2048)};
    for (std::size_t i = 0; i < 2048; ++i) {
        const double phase = 2.0 * 3.14159265358979 * static_cast<double>(i) / 2048.0;
        tables[0][i] = static_cast<float>(std::sin(phase));
        tables[1][i] = static_cast<float>(std::sin(phase) * 0.6 + std::sin(3 * phase) * 0.3);
    }
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        wave.set_wave(tables[which], true);
        target.clear();
        wave.draw(target.canvas, target.clip);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
BENCHMARK(BM_WaveDisplaySetWave)->Unit(benchmark::kMicrosecond);

} // namespace
