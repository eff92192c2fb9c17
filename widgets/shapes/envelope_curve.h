#pragma once

#include <array>
#include <cstdint>

#include "framework/gui/path.h"

namespace Morvane {

// A curved segment drawn the way the engine shapes it: y = (q^x - 1) / (q - 1)
// with q = ((1 - s) / s)^2 for the curve shape s in 0.05 .. 0.95. Sixteen
// vertices from a table of the curve at 19 shapes, interpolated between the
// two rows around s; the shape editors' hit test walks the same vertices,
// so a segment is hit exactly where it is seen.
namespace envelope_curve {

inline constexpr int kRows = 19;     // row r: s = 0.05 + 0.05 r; row 9 is the straight line
inline constexpr int kPoints = 16;   // from (0, 0) to (1, 1)

// The table's x and y of row r, point k.
float table_x(int row, int k);
float table_y(int row, int k);

// The two rows around a shape s (0.05 .. 0.95): d = int((s - 0.05) * 20)
// and the fraction of the way to row d + 1.
struct TableRow {
    int index = 9;
    float fraction = 0.0f;
};
TableRow table_row(float shape);
// Vertex k of the unit curve between the rows.
qor::PathPoint unit_vertex(TableRow row, int k);

// Whether a segment from x0 to x1 with shape s is drawn as a straight line.
inline bool drawn_straight(float x0, float x1, float shape) {
    const float bend = shape - 0.5f;
    return x1 - x0 < 2.0f || (bend < 0.01f && bend > -0.01f);
}

} // namespace envelope_curve

// The path source: move to (x0, y0), then either a line to (x1, y1) or the
// fifteen further vertices of the curve, then the end of the polygon.
class EnvelopeCurve {
public:
    EnvelopeCurve(float x0, float y0, float x1, float y1, float shape);

    void rewind() { step_ = 0; }
    unsigned next_vertex(float* x, float* y);

    int point_count() const { return points_; }
    // Vertex k in pixels (k < point_count()).
    qor::PathPoint vertex(int k) const;

private:
    float x0_, y0_, dx_, dy_;
    bool straight_;
    int points_;   // 2 or 16
    envelope_curve::TableRow row_;
    int step_ = 0;
};

} // namespace Morvane
