// The point editor painted whole with shapes of a few to the most points,
// and a point dragged in it: the move, the shape's change and the paint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/images.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

// A shape of n points across the editor, every other line bent.
std::vector<Morvane::ShapePoint> zigzag(int n) {
    std::vector<Morvane::ShapePoint> points;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        points.push_back({x, i % 2 ? 0.8f : 0.2f, i % 4 == 1 ? 0.2f : 0.5f});
    }
    return points;
}

struct Bench {
    explicit Bench(int points) {
        editor.set_points(zigzag(points));
        editor.draw(canvas, whole);
    }
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(554 * 224, 0);
    qor::Canvas canvas{pixels.data(), 554, 224, 554};
    qor::Rect whole{0, 0, 554, 224};
    qor::Editor window{600, 300};
    qor::MaskImage handle{32, 16, std::vector<std::uint8_t>(32 * 16, 255)};
    Morvane::MsegEditor editor{128, window, handle.view(), 0, 0, 554, 224};
};

void BM_MsegEditorRepaint(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.editor.draw(bench.canvas, bench.whole);
        benchmark::DoNotOptimize(bench.pixels.data());
    }
}
BENCHMARK(BM_MsegEditorRepaint)->ArgName("points")->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// The second point dragged up and down; the widget painted after each move.
void BM_MsegEditorPointDragStep(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    const qor::PathPoint p = bench.editor.to_pixels(bench.editor.point(1));
    const auto x = static_cast<std::int32_t>(std::lround(p.x)), y = static_cast<std::int32_t>(std::lround(p.y));
    bench.editor.on_mouse_move(x, y, {});
    bench.editor.on_mouse_down(x, y, {true, false, false, false});
    std::int32_t dy = 0, step = 1;
    for (auto _ : state) {
        dy += step;
        if (dy <= -40 || dy >= 40) step = -step;
        bench.editor.on_mouse_move(x, y + dy, {});
        bench.editor.draw(bench.canvas, bench.whole);
        benchmark::DoNotOptimize(bench.pixels.data());
    }
    bench.editor.on_mouse_up(x, y + dy);
}
BENCHMARK(BM_MsegEditorPointDragStep)->ArgName("points")->Arg(4)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
