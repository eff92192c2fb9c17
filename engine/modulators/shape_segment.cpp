/*
 * Turns point lists into segments of the form a * 2^((x + offset) * scale) + b, so that straight
 * and curved pieces share one formula for scalar and four-lane code. Three builders prepare the
 * points for one-shot envelopes, loops and transfer curves, and make_segment solves the
 * coefficients. They keep segment ends in ascending order, which the binary search in find relies
 * on. An empty point list leaves the previous shape in place.
 */
#include "engine/modulators/shape_segment.h"

#include <algorithm>
#include <cmath>

#include "engine/fast_math.h"

namespace Morvane {

namespace {

// 1 / (fast 2^0.001 - 1) in single precision: a straight segment's flat
// exponential lands exactly on its end value.
constexpr float kStraightGain = 1512.0057f;
// Tied to kStraightGain and to the error of fast_exp2; changing one alone makes straight segments
// miss their end value.
constexpr float kStraightSpan = 0.001f;
// Beyond this the fast exponent is meaningless; no drawn shape needs it.
constexpr float kExponentLimit = 100.0f;
constexpr float kStepWidth = 0.0001f;    // closer points make a vertical step
constexpr float kLoopMergeWidth = 0.01f;
constexpr int kMaxPoints = 256;

// Point curves are drawn within 0.05..0.95; beyond, the exponential's base
// runs to zero or infinity.
float usable_curve(float c) {
    // NaN fails both comparisons and becomes 0.95, where std::min alone would let it through.
    if (!(c >= 0.05f)) return c <= 0.95f ? 0.05f : 0.95f;   // NaN falls here too
    return std::min(c, 0.95f);
}

std::span<const ShapePoint> usable_points(std::span<const ShapePoint> points) {
    return points.first(std::min<std::size_t>(points.size(), kMaxPoints));
}

} // namespace

float ShapeSegment::value(float x) const {
    const float e = std::clamp((x + offset) * scale, -kExponentLimit, kExponentLimit);
    return a * fast_exp2(e) + b;
}

F4 segment_values(F4 x, F4 offset, F4 scale, F4 a, F4 b) {
    const F4 e = clamp((x + offset) * scale, F4(-kExponentLimit), F4(kExponentLimit));
    return a * fast_exp2(e) + b;
}

ShapeSegment make_segment(float x0, float y0, float x1, float y1, float curve) {
    // The floor avoids dividing by zero when both points share an x.
    const float width = std::max(x1 - x0, 1e-6f);
    const float c = usable_curve(curve);
    ShapeSegment s;
    s.x_end = x1;
    // Near 0.5 the curved form divides by q - 1, which approaches 0, and a flat segment would take
    // the logarithm of 0.
    if (std::fabs(c - 0.5f) <= 0.01f || std::fabs(y1 - y0) < 0.001f) {
        s.offset = -x0;
        s.scale = kStraightSpan / width;
        s.a = (y1 - y0) * kStraightGain;
        s.b = y0 - s.a;
        return s;
    }
    // The curve value is the share of the rise reached halfway. For 0 to 1 with curve 0.25, ratio
    // is 3, q is 9 and t is 0.125, so the midpoint is 0.125 * 3 - 0.125 = 0.25.
    const float ratio = (1.0f - c) / c;
    const float q = ratio * ratio;
    const float t = (y1 - y0) / (q - 1.0f);
    const float sign = t > 0.0f ? 1.0f : -1.0f;
    s.scale = std::log2(q) / width;
    // The size of t moves into the exponent and leaves only its sign in a. Curves above 0.5 make q
    // less than 1, so a rising segment then has a negative t.
    s.offset = std::log2(sign * t) / s.scale - x0;
    s.a = sign;
    s.b = y0 - t;
    return s;
}

// An x equal to a segment's end belongs to that segment, and one past the last end gives the last
// index. An empty shape gives -1, so callers have to check first.
int Shape::find(float x) const {
    const auto it = std::lower_bound(segments.begin(), segments.end(), x,
                                     [](const ShapeSegment& s, float v) { return s.x_end < v; });
    const int last = static_cast<int>(segments.size()) - 1;
    return std::min(static_cast<int>(it - segments.begin()), last);
}

void build_mseg_shape(Shape& shape, std::span<const ShapePoint> input) {
    const auto points = usable_points(input);
    if (points.empty()) return;
    shape.segments.clear();
    float x = 0.0f;
    // When the first point lies after x = 0, the opening segment starts from the last point's
    // level; Mseg4::trigger normally swaps it for a glide.
    float y = points.back().y;
    for (const ShapePoint& p : points) {
        const float px = std::max(p.x, x);   // x never runs backwards
        // A skipped point still updates y. Points (1, 1) and (1, 0.3) add no segment between them,
        // and the next one starts from 0.3.
        if (px - x > kStepWidth) shape.segments.push_back(make_segment(x, y, px, p.y, p.curve));
        x = px;
        y = p.y;
    }
    shape.segments.push_back(hold_segment(points.back().y));
    shape.explicit_start = points.front().x < kStepWidth;
    shape.first_y = points.front().y;
    shape.first_curve = points.front().curve;
    shape.length = x;
}

void build_xlfo_shape(Shape& shape, std::span<const ShapePoint> input) {
    const auto points = usable_points(input);
    if (points.empty()) return;
    // The loop starts where it ends; points too close to the one before merge into it.
    boost::container::static_vector<ShapePoint, kMaxPoints + 1> kept;
    // Points at 0.5 and 1 with levels 0.2 and 0.8 give a loop from 0.8 to 0.2 and back to 0.8. A
    // first point within the merge width of 0 replaces this start, and the loop may then jump at
    // the seam.
    kept.push_back({0.0f, points.back().y, 0.5f});
    for (const ShapePoint& p : points) {
        const float px = std::max(p.x, kept.back().x);
        if (px - kept.back().x >= kLoopMergeWidth)
            kept.push_back({px, p.y, p.curve});
        else if (kept.size() == 1)
            kept.back() = {0.0f, p.y, p.curve};
        else
            kept.back() = {px, p.y, p.curve};
    }
    // Also guarantees a positive length, which Xlfo::step needs to wrap its phase.
    if (kept.size() == 1) kept.push_back({1.0f, kept.back().y, 0.5f});   // a flat loop
    shape.segments.clear();
    for (std::size_t i = 1; i < kept.size(); ++i)
        shape.segments.push_back(make_segment(kept[i - 1].x, kept[i - 1].y, kept[i].x, kept[i].y, kept[i].curve));
    shape.length = kept.back().x;
}

void build_xform_curve(Shape& shape, std::span<const ShapePoint> input, bool bipolar_input, bool bipolar_output) {
    const auto points = usable_points(input);
    if (points.empty()) return;
    // Points are drawn from 0 upwards, so a bipolar axis shifts by half: 0..1 becomes -0.5..0.5,
    // the range of a bipolar LFO.
    const float dx = bipolar_input ? 0.5f : 0.0f;
    const float dy = bipolar_output ? 0.5f : 0.0f;
    shape.segments.clear();
    float x = points.front().x - dx;
    float y = points.front().y - dy;
    for (const ShapePoint& p : points.subspan(1)) {
        const float px = std::max(p.x - dx, x);
        const float py = p.y - dy;
        if (px - x > kStepWidth) shape.segments.push_back(make_segment(x, y, px, py, p.curve));
        x = px;
        y = py;
    }
    // A single point, or points all at one x, becomes a constant, so the curve always has a
    // segment to read.
    if (shape.segments.empty()) shape.segments.push_back(hold_segment(y));
    shape.length = x;
}

} // namespace Morvane
