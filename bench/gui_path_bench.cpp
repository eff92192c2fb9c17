/*
 * Measures drawing a stroked polyline in two ways: with the outline rebuilt for each draw, and
 * with one prepared outline rendered repeatedly. Points pass through a path and the stroker into
 * the rasterizer, which is sorted before it renders onto a canvas. Both ways use the same two
 * shapes, so the difference within a pair is the cost of stroking, adding the path and sorting.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"

namespace {

using qor::PathPoint;

constexpr float kPi = 3.14159265f;

// The canvas points into the pixel vector, so the vector must be declared first, and a copied
// surface would still draw into the original's pixels.
struct Surface {
    Surface(std::int32_t w, std::int32_t h) : pixels(static_cast<std::size_t>(w * h), 0xFF202020u), canvas{pixels.data(), w, h, w} {}
    std::vector<std::uint32_t> pixels;
    qor::Canvas canvas;
};

// A knob's modulation ring: 270 degrees of arc in a 48 x 48 widget.
std::vector<PathPoint> ring_arc() {
    std::vector<PathPoint> points;
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        // Runs from 135 to 405 degrees; the inclusive loop yields 65 points, so both ends are
        // exact. Radius 21 plus half the stroke width reaches 22 of the 24 pixels to the edge.
        const float t = 0.75f * kPi + 1.5f * kPi * static_cast<float>(i) / kSteps;
        points.push_back({24.0f + 21.0f * std::cos(t), 24.0f + 21.0f * std::sin(t)});
    }
    return points;
}

// A curve display of 554 x 224 with a few hundred points.
std::vector<PathPoint> display_curve() {
    std::vector<PathPoint> points;
    constexpr int kPoints = 400;
    for (int i = 0; i < kPoints; ++i) {
        // Dividing by one less than the count puts the last point exactly at x 550. The sine makes
        // three turns while its amplitude decays from 96 to about 16, staying within the height.
        const float x = 4.0f + 546.0f * static_cast<float>(i) / (kPoints - 1);
        const float phase = 2.0f * kPi * 3.0f * static_cast<float>(i) / (kPoints - 1);
        points.push_back({x, 112.0f + 96.0f * std::sin(phase) * std::exp(-0.3f * phase / kPi)});
    }
    return points;
}

void build_stroke(qor::Rasterizer& rasterizer, const std::vector<PathPoint>& points) {
    qor::Stroker stroker;
    stroker.set_width(2.0f);
    qor::PolylinePath path(points);
    path.rewind();
    float x = 0.0f;
    float y = 0.0f;
    for (unsigned cmd = path.next_vertex(&x, &y); cmd != qor::path_cmd::stop; cmd = path.next_vertex(&x, &y)) {
        stroker.add_vertex(x, y, cmd);
    }
    // Drops the previous outline; without this, each rebuild would add to the last one and the
    // cost would grow.
    rasterizer.reset();
    qor::add_path(rasterizer, stroker);
    rasterizer.sort();
}

// The surface is not cleared between iterations, so each stroke is drawn over the earlier ones.
void rebuild(benchmark::State& state, const std::vector<PathPoint>& points, std::int32_t w, std::int32_t h) {
    Surface surface(w, h);
    qor::Rasterizer rasterizer;
    for (auto _ : state) {
        build_stroke(rasterizer, points);
        rasterizer.render(surface.canvas, nullptr, 0xFFE0A030u);
        benchmark::DoNotOptimize(surface.pixels.data());
    }
}

void rerender(benchmark::State& state, const std::vector<PathPoint>& points, std::int32_t w, std::int32_t h) {
    Surface surface(w, h);
    qor::Rasterizer rasterizer;
    // Done once, outside the timing; the loop relies on render leaving the sorted outline in
    // place.
    build_stroke(rasterizer, points);
    for (auto _ : state) {
        rasterizer.render(surface.canvas, nullptr, 0xFFE0A030u);
        benchmark::DoNotOptimize(surface.pixels.data());
    }
}

void BM_RingRebuild(benchmark::State& state) { rebuild(state, ring_arc(), 48, 48); }
void BM_RingRerender(benchmark::State& state) { rerender(state, ring_arc(), 48, 48); }
void BM_CurveRebuild(benchmark::State& state) { rebuild(state, display_curve(), 554, 224); }
void BM_CurveRerender(benchmark::State& state) { rerender(state, display_curve(), 554, 224); }

BENCHMARK(BM_RingRebuild);
BENCHMARK(BM_RingRerender);
BENCHMARK(BM_CurveRebuild);
BENCHMARK(BM_CurveRerender);

} // namespace
