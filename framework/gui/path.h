#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/gui/canvas.h"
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
inline std::int32_t to_subpixel(double v) {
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

// How layout points of a view drawn at a zoom become its device pixels:
// scaled by the zoom about the window's (or image's) origin, so a point
// lands where it lands in every other view of the same pixels, and lines
// stay straight and strokes even. Edges at whole layout coordinates come
// within half a device pixel of where the fills put them (exactly at 100,
// 200 and 300 %). Stroke widths scale with the points, as the outline of a
// stroke is mapped whole.
struct PathMapping {
    double factor = 1.0;
    double x = 0.0;   // device = layout * factor + (x, y)
    double y = 0.0;
    bool identity() const { return factor == 1.0 && x == 0.0 && y == 0.0; }
};

inline PathMapping path_mapping(const Canvas& canvas) {
    const double f = canvas.scale.factor();
    return {f, canvas.origin.x * f - canvas.scale.to_device(canvas.origin.x),
            canvas.origin.y * f - canvas.scale.to_device(canvas.origin.y)};
}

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

// The same for a source of layout points of the view mapping describes
// (path_mapping of the canvas the cells are rendered into): the cells are
// device pixels, anti-aliased at the device.
template <class Source>
void add_path(Rasterizer& rasterizer, Source& source, const PathMapping& mapping) {
    if (mapping.identity()) {
        add_path(rasterizer, source);
        return;
    }
    source.rewind();
    float x = 0.0f;
    float y = 0.0f;
    const auto dx = [&] { return to_subpixel(static_cast<double>(x) * mapping.factor + mapping.x); };
    const auto dy = [&] { return to_subpixel(static_cast<double>(y) * mapping.factor + mapping.y); };
    for (unsigned cmd = source.next_vertex(&x, &y); cmd != path_cmd::stop; cmd = source.next_vertex(&x, &y)) {
        if (is_move_to(cmd)) {
            rasterizer.move_to(dx(), dy());
        } else if (is_line_to(cmd)) {
            rasterizer.line_to(dx(), dy());
        } else if (is_closing(cmd)) {
            rasterizer.close_polygon();
        }
    }
}

} // namespace qor
