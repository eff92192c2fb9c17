#pragma once

#include <cstdint>
#include <span>

#include <boost/container/static_vector.hpp>

#include "engine/modulators/shape_point.h"
#include "engine/vec4.h"

namespace Morvane {

// One piece of a drawn shape: value(x) = A · 2^((x + offset) · scale) + B.
// A straight piece is an exponential so flat over its span that it is a
// line; a curved piece is the exact exponential through both ends.
struct ShapeSegment {
    float x_end = 1e20f;
    float offset = 0.0f;
    float scale = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    float value(float x) const;
};

// The segment from (x0, y0) to (x1, y1); curve 0.5 is straight, lower values
// bow the segment one way, higher ones the other.
ShapeSegment make_segment(float x0, float y0, float x1, float y1, float curve);
// Holds y from wherever it starts, for ever.
inline ShapeSegment hold_segment(float y) { return ShapeSegment{1e20f, 0.0f, 0.0f, 0.0f, y}; }

// Per-lane segment values, for evaluating four lanes at once.
F4 segment_values(F4 x, F4 offset, F4 scale, F4 a, F4 b);

// A built shape: its segments in x order plus what the players need to know
// about the points it came from.
struct Shape {
    static constexpr int kCapacity = 258;   // 256 points, a start and a hold

    boost::container::static_vector<ShapeSegment, kCapacity> segments;
    float length = 0.0f;           // the last point's x (a loop's length)
    // An MSEG's first point, for the glide a retrigger starts with.
    bool explicit_start = false;   // the first point sits at x = 0
    float first_y = 0.0f;
    float first_curve = 0.5f;

    // The first segment whose end is at or beyond x (the last one when none is).
    int find(float x) const;
};

// An envelope played once: a segment from (0, last y) to every point, points
// closer than 0.0001 making vertical steps, and a final hold at the last y.
void build_mseg_shape(Shape& shape, std::span<const ShapePoint> points);
// A loop of length = the last point's x, starting where it ends; points
// closer than 0.01 merge (the later one wins).
void build_xlfo_shape(Shape& shape, std::span<const ShapePoint> points);
// A transfer curve through the points, x and y shifted down by 0.5 for
// bipolar input and output.
void build_xform_curve(Shape& shape, std::span<const ShapePoint> points, bool bipolar_input, bool bipolar_output);

} // namespace Morvane
