#pragma once

#include <cstddef>
#include <vector>

namespace qor {

// The line ends and corners the widgets draw with.
enum class LineCap { butt };
enum class LineJoin { bevel };

// Turns polylines into outlines whose non-zero fill is the stroke: an open
// polyline becomes one closed polygon, a closed one two (outer side forward,
// inner side backward). Vertices come in with the path commands of path.h and
// the outline goes out the same way, so a Stroker is itself a vertex source.
class Stroker {
public:
    void reset();
    // Stores half of the full line width.
    void set_width(float width) { half_width_ = width * 0.5f; }
    float width() const { return half_width_ * 2.0f; }
    void set_line_cap(LineCap cap) { cap_ = cap; }
    void set_line_join(LineJoin join) { join_ = join; }

    void add_vertex(float x, float y, unsigned cmd);
    // Room for paths of up to this many vertices in this many polylines,
    // so stroking them never touches the heap.
    void reserve(std::size_t vertices, std::size_t polylines);

    void rewind();
    unsigned next_vertex(float* x, float* y);

private:
    struct Vertex {
        float x;
        float y;
        float distance;  // to the next vertex of the polyline
    };
    struct Polyline {
        std::size_t first;
        std::size_t count;
        bool closed;
    };
    struct OutPoint {
        float x;
        float y;
        unsigned cmd;
    };

    void build_outline();
    // Open: one polygon of n >= 2 vertices. Closed: two, of n >= 3.
    void stroke_open(const Vertex* v, std::size_t n);
    void stroke_closed(const Vertex* v, std::size_t n);
    void emit(float x, float y);
    void end_polygon();
    void add_cap(const Vertex& p, const Vertex& q, float length);
    void add_join(const Vertex& p, const Vertex& q, const Vertex& r, float l0, float l1);

    float half_width_ = 0.5f;
    LineCap cap_ = LineCap::butt;
    LineJoin join_ = LineJoin::bevel;

    std::vector<Vertex> vertices_;
    std::vector<Polyline> polylines_;
    bool polyline_open_ = false;  // the last polyline still takes vertices

    std::vector<OutPoint> outline_;
    bool outline_valid_ = false;
    bool polygon_started_ = false;
    std::size_t out_index_ = 0;
};

} // namespace qor
