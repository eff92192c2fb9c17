/*
 * Turns polylines into the closed outline of a stroke with butt caps and bevel joins. Vertices are
 * collected first; the outline is built in one go when it is first read after a change, then
 * handed out point by point until stop. Building measures every segment, then offsets the vertices
 * by half the width along one side and back along the other. Adding a vertex marks the built
 * outline stale, so feed everything before reading.
 */
#include "framework/gui/stroker.h"

#include <cmath>

#include "framework/gui/path.h"

namespace qor {

namespace {

// Vertices nearer than this carry no direction and would divide by zero.
constexpr float kMinDistance = 1e-6f;

float distance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

void Stroker::reset() {
    vertices_.clear();
    polylines_.clear();
    polyline_open_ = false;
    outline_.clear();
    outline_valid_ = false;
    polygon_started_ = false;
    out_index_ = 0;
}

void Stroker::reserve(std::size_t vertices, std::size_t polylines) {
    vertices_.reserve(vertices);
    // A closed triangle fills this exactly: 3 joins of 2 points on each of two rings plus 2 ends
    // is 14, or 4 * 3 + 2.
    polylines_.reserve(polylines);
    // Each vertex gives at most two points on either side, each polygon its end.
    outline_.reserve(4 * vertices + 2 * polylines);
}

void Stroker::add_vertex(float x, float y, unsigned cmd) {
    outline_valid_ = false;
    // A line_to with no polyline open starts one, so vertices_.back() below has a vertex to look
    // at.
    if (is_move_to(cmd) || (is_line_to(cmd) && !polyline_open_)) {
        polylines_.push_back(Polyline{vertices_.size(), 1, false});
        vertices_.push_back(Vertex{x, y, 0.0f});
        polyline_open_ = true;
    } else if (is_line_to(cmd)) {
        const Vertex& last = vertices_.back();
        // Dropping near-duplicates here keeps every segment length above zero, which the caps and
        // joins divide by.
        if (distance(last.x, last.y, x, y) > kMinDistance) {
            vertices_.push_back(Vertex{x, y, 0.0f});
            ++polylines_.back().count;
        }
    } else if (polyline_open_ && is_closing(cmd)) {
        polylines_.back().closed = true;
    }
}

void Stroker::rewind() {
    if (!outline_valid_) {
        build_outline();
    }
    out_index_ = 0;
}

unsigned Stroker::next_vertex(float* x, float* y) {
    if (!outline_valid_) {
        build_outline();
        out_index_ = 0;
    }
    if (out_index_ >= outline_.size()) {
        return path_cmd::stop;
    }
    const OutPoint& p = outline_[out_index_++];
    *x = p.x;
    *y = p.y;
    return p.cmd;
}

void Stroker::build_outline() {
    outline_.clear();
    polygon_started_ = false;
    for (const Polyline& line : polylines_) {
        Vertex* v = vertices_.data() + line.first;
        std::size_t n = line.count;
        // A closing vertex on top of the first would make a zero-length side.
        while (line.closed && n > 1 && distance(v[n - 1].x, v[n - 1].y, v[0].x, v[0].y) <= kMinDistance) {
            // Only the local count shrinks; the stored polyline stays as it was fed.
            --n;
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            v[i].distance = distance(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
        }
        if (n > 0) {
            // For an open line this 0 is never used as a divisor: stroke_open reads lengths only
            // up to v[n - 2].
            v[n - 1].distance = line.closed ? distance(v[n - 1].x, v[n - 1].y, v[0].x, v[0].y) : 0.0f;
        }
        if (line.closed) {
            stroke_closed(v, n);
        } else {
            stroke_open(v, n);
        }
    }
    outline_valid_ = true;
}

void Stroker::stroke_open(const Vertex* v, std::size_t n) {
    if (n < 2) {
        return;
    }
    add_cap(v[0], v[1], v[0].distance);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        add_join(v[i - 1], v[i], v[i + 1], v[i - 1].distance, v[i].distance);
    }
    add_cap(v[n - 1], v[n - 2], v[n - 2].distance);
    // On the way back the segment leading into v[i] is the one stored at v[i], so the two lengths
    // swap places.
    for (std::size_t i = n - 2; i >= 1; --i) {
        add_join(v[i + 1], v[i], v[i - 1], v[i].distance, v[i - 1].distance);
    }
    end_polygon();
}

void Stroker::stroke_closed(const Vertex* v, std::size_t n) {
    if (n < 3) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& prev = v[(i + n - 1) % n];
        add_join(prev, v[i], v[(i + 1) % n], prev.distance, v[i].distance);
    }
    end_polygon();
    // The second ring runs the opposite way, so under the non-zero rule the windings cancel in the
    // middle and only the band between the rings is filled.
    for (std::size_t i = n; i-- > 0;) {
        const Vertex& prev = v[(i + n - 1) % n];
        add_join(v[(i + 1) % n], v[i], prev, v[i].distance, prev.distance);
    }
    end_polygon();
}

void Stroker::emit(float x, float y) {
    outline_.push_back(OutPoint{x, y, polygon_started_ ? path_cmd::line_to : path_cmd::move_to});
    polygon_started_ = true;
}

void Stroker::end_polygon() {
    outline_.push_back(OutPoint{0.0f, 0.0f, path_cmd::end_closed_poly});
    polygon_started_ = false;
}

// Butt cap at p, the end of segment p -> q: the two points a half width
// either side of p, square to the segment.
void Stroker::add_cap(const Vertex& p, const Vertex& q, float length) {
    // With p (0, 0), q (10, 0) and half width 1 this gives (0, 1), then (0, -1), the side on which
    // the joins carry on.
    const float ox = (q.y - p.y) / length * half_width_;
    const float oy = (q.x - p.x) / length * half_width_;
    emit(p.x - ox, p.y + oy);
    emit(p.x + ox, p.y - oy);
}

// Bevel join at q between p -> q and q -> r: q offset along each segment's normal.
void Stroker::add_join(const Vertex& p, const Vertex& q, const Vertex& r, float l0, float l1) {
    emit(q.x + (q.y - p.y) / l0 * half_width_, q.y - (q.x - p.x) / l0 * half_width_);
    emit(q.x + (r.y - q.y) / l1 * half_width_, q.y - (r.x - q.x) / l1 * half_width_);
}

} // namespace qor
