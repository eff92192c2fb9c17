// A full editor repaint: the background image and fifty widgets, each a knob
// ring re-rendered from its stored cells and a label.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/path.h"
#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/resources.h"
#include "framework/gui/stroker.h"

namespace {

// Times one pass of a whole editor's painting into a plain memory buffer, with no window or
// display involved. Font loading and path building happen before the timed loop, so an iteration
// pays for the image copy, fifty ring renders and fifty labels. The copy comes first because it
// covers the previous iteration's pixels.
void BM_FullWindowRepaint(benchmark::State& state) {
    constexpr int kWidth = 1046, kHeight = 674, kWidgets = 50;
    std::vector<std::uint32_t> background(kWidth * kHeight, 0xFF2E3236), window(kWidth * kHeight);
    const qor::Canvas source{background.data(), kWidth, kHeight, kWidth};
    const qor::Canvas canvas{window.data(), kWidth, kHeight, kWidth};
    const qor::BitmapFont font =
        qor::load_font(qor::decode_mask(qor::find_resource(108, qor::ResourceType::Png)),
                       qor::find_resource(137, qor::ResourceType::Data));

    // Each widget keeps its ring's cells, as the knobs do between paints.
    std::vector<qor::Rasterizer> rings(kWidgets);
    for (auto& r : rings) {
        qor::Stroker s;
        s.set_width(2.0f);
        for (int i = 0; i <= 64; ++i) {
            // Sweeps 270 degrees in 64 segments, from 2.356 to 7.068 radians. With y growing
            // downwards the first point is about (9.2, 38.8), lower left, and the gap is at the
            // bottom.
            const float t = 2.356f + 4.712f * static_cast<float>(i) / 64.0f;
            s.add_vertex(24.0f + 21.0f * std::cos(t), 24.0f + 21.0f * std::sin(t),
                         i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
        }
        qor::add_path(r, s);
        r.sort();
    }
    for (auto _ : state) {
        qor::copy_image(source, canvas, 0, 0);
        for (int w = 0; w < kWidgets; ++w) {
            const int x = 20 + (w % 10) * 100, y = 20 + (w / 10) * 120;
            // A window onto the shared buffer, so its stride stays kWidth, not 48. Widget 23
            // starts at x = 320, y = 260.
            const qor::Canvas widget{canvas.row(y) + x, 48, 48, kWidth};
            rings[w].render(widget, nullptr, 0xFFD94A34);
            qor::draw_text(canvas, font, x, y + 52, 0xFFF1EADD, "Filter1 Cutoff");
        }
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_FullWindowRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
