// A full repaint of the editor's window at a zoom against 100 %: the
// background image, and fifty widgets each made of fills, a coverage icon
// and a label, all drawn at the device size of the zoom.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/images.h"
#include "framework/gui/pixels.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/view_parts.h"

namespace {

void BM_ZoomedWindowRepaint(benchmark::State& state) {
    constexpr int kWidth = 1046, kHeight = 674, kWidgets = 50;
    const qor::Scale s = *qor::Scale::exactly(static_cast<std::int32_t>(state.range(0)));
    const qor::Size d = s.to_device(qor::Size{kWidth, kHeight});

    qor::ColorImage background;
    background.scale = s;
    background.width = static_cast<std::uint64_t>(d.width);
    background.height = static_cast<std::uint64_t>(d.height);
    background.pixels.assign(static_cast<std::size_t>(d.width) * d.height, 0xFF2E3236);
    // A knob-sized icon of realistic coverage: clear corners, a solid ring, soft edges.
    qor::MaskImage icon;
    icon.scale = s;
    icon.width = icon.height = static_cast<std::uint64_t>(s.to_device(48));
    for (std::uint64_t y = 0; y < icon.height; ++y)
        for (std::uint64_t x = 0; x < icon.width; ++x) {
            const double cx = x - icon.width / 2.0, cy = y - icon.height / 2.0, r = icon.width / 2.0;
            const double d2 = (cx * cx + cy * cy) / (r * r);
            icon.bytes.push_back(d2 > 1.0 ? 0 : (d2 > 0.9 ? 128 : (d2 > 0.6 ? 255 : 0)));
        }
    std::vector<std::uint32_t> window(static_cast<std::size_t>(d.width) * d.height);
    const qor::Canvas canvas{window.data(), d.width, d.height, d.width, s, {}};
    const qor::BitmapFont& font = qor::toolkit_font(s);

    for (auto _ : state) {
        qor::copy_image(background.view(), canvas, 0, 0);
        for (int w = 0; w < kWidgets; ++w) {
            const int x = 20 + (w % 10) * 100, y = 20 + (w / 10) * 120;
            const qor::Canvas widget = qor::view_part(canvas, {x, y, x + 90, y + 100});
            qor::fill_rect(widget, {0, 0, 90, 100}, 0xFF1C2024);
            qor::fill_rect(widget, {1, 1, 89, 99}, 0xFF23282D);
            qor::draw_mask(widget, icon.view(), 21, 8, 0xFFD94A34);
            qor::draw_text(widget, font, 4, 70, 0xFFF1EADD, "Filter1 Cutoff");
        }
        benchmark::DoNotOptimize(window.data());
    }
    state.counters["device_pixels"] = static_cast<double>(d.width) * d.height;
}
BENCHMARK(BM_ZoomedWindowRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
