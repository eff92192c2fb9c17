#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/gui/rasterizer.h"

// Vector paths: the command codes every vertex source speaks, the small
// sources the widgets draw with, and the bridge into the rasterizer.
namespace qor {

namespace path_cmd {
inline constexpr unsigned stop = 0;
inline constexpr unsigned move_to = 1;
inline constexpr unsigned line_to = 2;
inline constexpr unsigned end_poly = 0x10;
inline constexpr unsigned close_flag = 0x20;
inline constexpr unsigned end_closed_poly = end_poly | close_flag;
} // namespace path_cmd

// Only the low three bits tell a vertex from a polygon marker.
inline constexpr bool is_move_to(unsigned cmd) { return (cmd & 7u) == path_cmd::move_to; }
inline constexpr bool is_line_to(unsigned cmd) { return (cmd & 7u) == path_cmd::line_to; }
inline constexpr bool is_vertex(unsigned cmd) { return is_move_to(cmd) || is_line_to(cmd); }
inline constexpr bool is_closing(unsigned cmd) {
    return !is_vertex(cmd) && (cmd & path_cmd::close_flag) != 0;
}

struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PathPoint&) const = default;
};

// Pixels to 1/256 pixel, halves rounded away from zero. In double both the
// scaling and the added half are exact, so truncation rounds correctly.
// What lies beyond the rasterizer's limit is taken as lying there, and a
// point that is no number at all as the origin.
inline std::int32_t to_subpixel(float v) {
    const double scaled = static_cast<double>(v) * 256.0;
    if (!(std::fabs(scaled) < kSubpixelLimit)) {
        if (std::isnan(scaled)) return 0;
        return scaled < 0.0 ? -kSubpixelLimit : kSubpixelLimit;
    }
    return static_cast<std::int32_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
}

// One straight segment.
class SegmentPath {
public:
    SegmentPath(float x1, float y1, float x2, float y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    void rewind() { step_ = 0; }
    unsigned next_vertex(float* x, float* y) {
        switch (step_) {
        case 0: ++step_; *x = x1_; *y = y1_; return path_cmd::move_to;
        case 1: ++step_; *x = x2_; *y = y2_; return path_cmd::line_to;
        default: return path_cmd::stop;
        }
    }

private:
    float x1_, y1_, x2_, y2_;
    int step_ = 0;
};

// A polyline over points the caller keeps alive; a closed one ends with the
// close marker so the rasterizer or stroker joins the last point to the first.
class PolylinePath {
public:
    explicit PolylinePath(std::span<const PathPoint> points, bool closed = false)
        : points_(points), closed_(closed) {}

    void rewind() { index_ = 0; }
    unsigned next_vertex(float* x, float* y) {
        if (index_ < points_.size()) {
            const PathPoint& p = points_[index_];
            *x = p.x;
            *y = p.y;
            return index_++ == 0 ? path_cmd::move_to : path_cmd::line_to;
        }
        if (closed_ && index_ == points_.size() && !points_.empty()) {
            ++index_;
            *x = 0.0f;
            *y = 0.0f;
            return path_cmd::end_closed_poly;
        }
        return path_cmd::stop;
    }

private:
    std::span<const PathPoint> points_;
    bool closed_;
    std::size_t index_ = 0;
};

// Feeds a whole vertex source (rewound first) into the rasterizer.
template <class Source>
void add_path(Rasterizer& rasterizer, Source& source) {
    source.rewind();
    float x = 0.0f;
    float y = 0.0f;
    for (unsigned cmd = source.next_vertex(&x, &y); cmd != path_cmd::stop; cmd = source.next_vertex(&x, &y)) {
        if (is_move_to(cmd)) {
            rasterizer.move_to(to_subpixel(x), to_subpixel(y));
        } else if (is_line_to(cmd)) {
            rasterizer.line_to(to_subpixel(x), to_subpixel(y));
        } else if (is_closing(cmd)) {
            rasterizer.close_polygon();
        }
    }
}

} // namespace qor
