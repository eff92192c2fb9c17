#include "framework/gui/rasterizer.h"

#include "framework/gui/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor {

namespace {

constexpr std::int32_t kShift = 8;
constexpr std::int32_t kOne = 1 << kShift;
constexpr std::int32_t kMask = kOne - 1;
// The cells' 16-bit pixel positions, in subpixels each way.
constexpr std::int32_t kCellLimit = (1 << 23) - 1;

bool in_cell_range(std::int32_t v) { return v >= -kCellLimit && v <= kCellLimit; }

std::int32_t limited(std::int32_t v) { return std::clamp(v, -kSubpixelLimit, kSubpixelLimit); }

// Floor division with the remainder kept non-negative, as the edge walk
// needs to carry the exact remainder from step to step.
struct FloorDiv {
    std::int64_t quotient;
    std::int64_t remainder;
};

// Needs d > 0, so callers negate a leftward dx first. For example -7 / 3 truncates to -2 remainder
// -1, which becomes -3 remainder 2.
FloorDiv floor_div(std::int64_t p, std::int64_t d) {
    FloorDiv r{p / d, p % d};
    if (r.remainder < 0) {
        --r.quotient;
        r.remainder += d;
    }
    return r;
}

// a + b * c / d with a 64-bit product, truncated toward zero.
std::int32_t intersect(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return a + static_cast<std::int32_t>(static_cast<std::int64_t>(b) * c / d);
}

// The shift floors, also for negative products: d = 0, s = 200 and k = 8224 (coverage 128) give
// -6579200 >> 16 = -101, so the channel becomes 101.
std::uint32_t blend_channel(std::uint32_t d, std::uint32_t s, std::int32_t k) {
    const std::int32_t t = (k * ((static_cast<std::int32_t>(d) - static_cast<std::int32_t>(s)) * 4)) >> 16;
    return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(d) - t, 0, 255));
}

} // namespace

// Alpha is blended like the colour channels. The factor k tops out at 16383 for coverage 255; the
// times 4 in blend_channel makes up for the two bits dropped here.
void blend_fill(std::uint32_t* pixel, std::uint8_t coverage, std::uint32_t colour) {
    const std::int32_t k = (coverage * 257) >> 2;
    const std::uint32_t d = *pixel;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        result |= blend_channel((d >> shift) & 0xFFu, (colour >> shift) & 0xFFu, k) << shift;
    }
    *pixel = result;
}

// The four-pixel loop and the scalar tail must give identical results, or a pixel's colour would
// depend on where its span starts; change the arithmetic in both or in neither.
void blend_fill_span(std::uint32_t* pixels, const std::uint8_t* coverage, std::int32_t count,
                     std::uint32_t colour) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels per step in 16-bit lanes: (k * diff) >> 16 is exactly the
    // signed high half of the product, and the unsigned pack limits to 0..255.
    const __m128i zero = _mm_setzero_si128();
    // The low half of the unpack holds the colour twice in 16-bit lanes, so this one register
    // serves both the low and the high pair of pixels.
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four_coverages;
        std::memcpy(&four_coverages, coverage + i, 4);
        // Zero coverage gives k = 0 and leaves a pixel as it is, so skipping four clear ones saves
        // work without changing the picture.
        if (four_coverages == 0) {
            continue;
        }
        __m128i a = _mm_cvtsi32_si128(static_cast<int>(four_coverages));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);  // each coverage repeated for the four bytes of its pixel
        const __m128i a_lo = _mm_unpacklo_epi8(a, zero);
        const __m128i a_hi = _mm_unpackhi_epi8(a, zero);
        // (a * 257) >> 2 == 64a + a / 4 for a byte, which keeps it inside a signed lane.
        const __m128i k_lo = _mm_add_epi16(_mm_slli_epi16(a_lo, 6), _mm_srli_epi16(a_lo, 2));
        const __m128i k_hi = _mm_add_epi16(_mm_slli_epi16(a_hi, 6), _mm_srli_epi16(a_hi, 2));

        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i d_lo = _mm_unpacklo_epi8(dst, zero);
        const __m128i d_hi = _mm_unpackhi_epi8(dst, zero);
        const __m128i t_lo = _mm_mulhi_epi16(k_lo, _mm_slli_epi16(_mm_sub_epi16(d_lo, source), 2));
        const __m128i t_hi = _mm_mulhi_epi16(k_hi, _mm_slli_epi16(_mm_sub_epi16(d_hi, source), 2));
        const __m128i result = _mm_packus_epi16(_mm_sub_epi16(d_lo, t_lo), _mm_sub_epi16(d_hi, t_hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), result);
    }
#endif
    for (; i < count; ++i) {
        if (coverage[i] != 0) {
            blend_fill(pixels + i, coverage[i], colour);
        }
    }
}

// The clip box and the clipping switch are left alone, so a box stays in force for the next shape.
void Rasterizer::reset() {
    cells_.clear();
    sorted_.clear();
    sorted_valid_ = false;
    cell_x_ = kNoCell;
    cell_y_ = kNoCell;
    cell_area_ = 0;
    cell_cover_ = 0;
    // The bounds start inside out, so the first edge's min and max replace them.
    min_x_ = 32767;
    min_y_ = 32767;
    max_x_ = -32767;
    max_y_ = -32767;
    start_x_ = start_y_ = current_x_ = current_y_ = 0;
    current_flags_ = 0;
}

void Rasterizer::reserve(std::size_t cells, std::int32_t width, std::int32_t height) {
    cells_.reserve(cells);
    by_column_.reserve(cells);
    sorted_.reserve(cells);
    counts_.reserve(static_cast<std::size_t>(std::max(width, 0)) + 2);
    row_start_.reserve(static_cast<std::size_t>(std::max(height, 0)) + 2);
    if (coverage_.size() < static_cast<std::size_t>(std::max(width, 0))) {
        coverage_.resize(static_cast<std::size_t>(width));
    }
}

// Reserving only the exact need could reallocate on edge after edge; doubling keeps the copying in
// proportion to the cells stored.
void Rasterizer::reserve_cells(std::size_t extra) {
    const std::size_t needed = cells_.size() + extra;
    if (needed > cells_.capacity()) {
        cells_.reserve(std::max(needed, cells_.capacity() * 2));
    }
}

// A cell with neither cover nor area has no effect on the sweep and is dropped. The position is
// stored in 16 bits, so pixel coordinates must fit that range.
void Rasterizer::flush_cell() {
    if (cell_x_ != kNoCell && (cell_area_ | cell_cover_) != 0) {
        cells_.push_back(RasterCell{static_cast<std::int16_t>(cell_x_), static_cast<std::int16_t>(cell_y_),
                                    cell_area_, static_cast<std::int16_t>(cell_cover_)});
    }
}

// Staying in the same pixel keeps accumulating, so the end of one edge and the start of the next
// can share a cell. Returning to a pixel later makes a second cell for it, which row_coverage
// merges.
inline void Rasterizer::set_cell(std::int32_t x, std::int32_t y) {
    if (x != cell_x_ || y != cell_y_) {
        flush_cell();
        cell_x_ = x;
        cell_y_ = y;
        cell_area_ = 0;
        cell_cover_ = 0;
    }
}

// The part of an edge inside pixel row ey, from (x1, fy1) to (x2, fy2) with
// the y values as fractions of the row; the walk is already in x1's cell.
void Rasterizer::horizontal_run(std::int32_t ey, std::int32_t x1, std::int32_t fy1, std::int32_t x2,
                                std::int32_t fy2) {
    // The shift floors and the mask keeps the fraction non-negative: x = -1 is fraction 255 of
    // column -1.
    std::int32_t ex1 = x1 >> kShift;
    const std::int32_t ex2 = x2 >> kShift;
    const std::int32_t fx1 = x1 & kMask;
    const std::int32_t fx2 = x2 & kMask;

    if (fy1 == fy2) {
        // No vertical extent: only move on to the end cell.
        set_cell(ex2, ey);
        return;
    }
    if (ex1 == ex2) {
        // The second argument is twice the area between the edge and the pixel's left side. From
        // fraction 64 to 192 over a full row it is 256 * 256 = 65536, half of the 131072 a whole
        // pixel counts.
        const std::int32_t delta = fy2 - fy1;
        add(delta, (fx1 + fx2) * delta);
        return;
    }

    // Crosses columns: split at each column boundary, carrying the exact
    // remainder so the pieces add up to fy2 - fy1.
    std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    // The height gained before the first column boundary, still to be divided by dx. From x = 128
    // to 640 over a full row, 128 * 256 / 512 gives 64; the middle column then takes 128 and the
    // last one 64, together 256.
    std::int64_t p = static_cast<std::int64_t>(kOne - fx1) * (fy2 - fy1);
    std::int32_t first = kOne;
    std::int32_t step = 1;
    // A leftward edge leaves the pixel through its left side, so the distance is fx1 and the exit
    // position 0. Making dx positive meets the precondition of floor_div.
    if (dx < 0) {
        p = static_cast<std::int64_t>(fx1) * (fy2 - fy1);
        first = 0;
        step = -1;
        dx = -dx;
    }
    const FloorDiv part = floor_div(p, dx);
    std::int32_t delta = static_cast<std::int32_t>(part.quotient);
    std::int64_t mod = part.remainder;
    add(delta, (fx1 + first) * delta);

    ex1 += step;
    set_cell(ex1, ey);
    fy1 += delta;

    if (ex1 != ex2) {
        // fy1 has already moved by delta, so adding delta back restores the full height of the
        // run; the quotient is the height per whole column.
        const FloorDiv lift = floor_div(static_cast<std::int64_t>(kOne) * (fy2 - fy1 + delta), dx);
        // Starting mod one dx lower turns the test for a full carry into a sign check.
        mod -= dx;
        while (ex1 != ex2) {
            delta = static_cast<std::int32_t>(lift.quotient);
            mod += lift.remainder;
            if (mod >= 0) {
                mod -= dx;
                ++delta;
            }
            // The edge crosses the whole pixel, so its entry and exit fractions add up to 256 in
            // either direction.
            add(delta, kOne * delta);
            fy1 += delta;
            ex1 += step;
            set_cell(ex1, ey);
        }
    }
    // The last piece takes all the height that is left, so no rounding can unbalance the row. It
    // enters at fraction 0 when moving right and at 256 when moving left, which is kOne - first.
    delta = fy2 - fy1;
    add(delta, (fx2 + kOne - first) * delta);
}

void Rasterizer::line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (y1 == y2) {
        return;
    }
    if (!in_cell_range(x1) || !in_cell_range(y1) || !in_cell_range(x2) || !in_cell_range(y2)) [[unlikely]] {
        walk_inside_cell_range(x1, y1, x2, y2);
        return;
    }
    walk(x1, y1, x2, y2);
}

// The edge's rows inside the cells' range, split where it crosses a side;
// the pieces beside the range are moved onto that side. In double, which
// holds every 32-bit coordinate and difference exactly; the walk keeps the
// edge's direction.
void Rasterizer::walk_inside_cell_range(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const double limit = kCellLimit;
    const double ax = x1, ay = y1;
    const double dx = static_cast<double>(x2) - ax, dy = static_cast<double>(y2) - ay;
    double t0 = (-limit - ay) / dy, t1 = (limit - ay) / dy;
    if (t0 > t1) {
        std::swap(t0, t1);
    }
    t0 = std::max(t0, 0.0);
    t1 = std::min(t1, 1.0);
    if (t0 >= t1) {
        return;
    }
    double cuts[4] = {t0, t1, t1, t1};
    int count = 1;
    if (dx != 0.0) {
        for (const double side : {-limit, limit}) {
            const double t = (side - ax) / dx;
            if (t > t0 && t < t1) {
                cuts[count++] = t;
            }
        }
    }
    if (count == 3 && cuts[1] > cuts[2]) {
        std::swap(cuts[1], cuts[2]);   // crosses both sides, the right one first
    }
    cuts[count++] = t1;
    auto at = [limit](double a, double d, double t) {
        return static_cast<std::int32_t>(std::clamp(std::round(a + d * t), -limit, limit));
    };
    for (int i = 0; i + 1 < count; ++i) {
        walk(at(ax, dx, cuts[i]), at(ay, dy, cuts[i]), at(ax, dx, cuts[i + 1]), at(ay, dy, cuts[i + 1]));
    }
}

void Rasterizer::walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (y1 == y2) {
        return;
    }
    sorted_valid_ = false;

    // Every edge is walked downwards, an upward one with its contributions
    // negated, so both orientations of a shape split at the same points.
    winding_ = 1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        winding_ = -1;
    }

    const std::int32_t ex1 = x1 >> kShift;
    const std::int32_t ex2 = x2 >> kShift;
    std::int32_t ey1 = y1 >> kShift;
    const std::int32_t ey2 = y2 >> kShift;
    min_x_ = std::min({min_x_, ex1, ex2});
    max_x_ = std::max({max_x_, ex1, ex2});
    min_y_ = std::min(min_y_, ey1);
    max_y_ = std::max(max_y_, ey2);

    reserve_cells(2 * static_cast<std::size_t>(std::max(std::abs(ex2 - ex1), ey2 - ey1)) + 3);
    set_cell(ex1, ey1);

    const std::int32_t fy1 = y1 & kMask;
    const std::int32_t fy2 = y2 & kMask;
    if (ey1 == ey2) {
        horizontal_run(ey1, x1, fy1, x2, fy2);
        return;
    }

    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;

    if (dx == 0) {
        // Vertical: one cell per row, all at the same horizontal position.
        const std::int32_t two_fx = (x1 - (ex1 << kShift)) * 2;
        add(kOne - fy1, two_fx * (kOne - fy1));
        for (++ey1; ey1 != ey2; ++ey1) {
            set_cell(ex1, ey1);
            add(kOne, two_fx * kOne);
        }
        set_cell(ex1, ey1);
        add(fy2, two_fx * fy2);
        return;
    }

    // Several rows: split at each row boundary, carrying the exact remainder.
    const FloorDiv part = floor_div(static_cast<std::int64_t>(kOne - fy1) * dx, dy);
    std::int64_t mod = part.remainder;
    std::int32_t x_from = x1 + static_cast<std::int32_t>(part.quotient);
    horizontal_run(ey1, x1, fy1, x_from, kOne);
    ++ey1;
    set_cell(x_from >> kShift, ey1);

    if (ey1 != ey2) {
        const FloorDiv lift = floor_div(static_cast<std::int64_t>(kOne) * dx, dy);
        mod -= dy;
        while (ey1 != ey2) {
            std::int64_t delta = lift.quotient;
            mod += lift.remainder;
            if (mod >= 0) {
                mod -= dy;
                ++delta;
            }
            const std::int32_t x_to = x_from + static_cast<std::int32_t>(delta);
            horizontal_run(ey1, x_from, 0, x_to, kOne);
            x_from = x_to;
            ++ey1;
            set_cell(x_from >> kShift, ey1);
        }
    }
    horizontal_run(ey1, x_from, 0, x2, fy2);
}

void Rasterizer::set_clip_box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    x1 = limited(x1);
    y1 = limited(y1);
    x2 = limited(x2);
    y2 = limited(y2);
    clip_x1_ = std::min(x1, x2);
    clip_x2_ = std::max(x1, x2);
    clip_y1_ = std::min(y1, y2);
    clip_y2_ = std::max(y1, y2);
    clipping_ = true;
}

// Bit 1 means past the bottom and bit 3 past the top, so the mask 10 picks the vertical flags and
// 5 the horizontal ones. A point exactly on an edge counts as inside.
unsigned Rasterizer::clip_flags_y(std::int32_t y) const {
    return (y > clip_y2_ ? 2u : 0u) | (y < clip_y1_ ? 8u : 0u);
}

unsigned Rasterizer::clip_flags(std::int32_t x, std::int32_t y) const {
    return (x > clip_x2_ ? 1u : 0u) | (x < clip_x1_ ? 4u : 0u) | clip_flags_y(y);
}

void Rasterizer::move_to(std::int32_t x, std::int32_t y) {
    if (clipping_) {
        x = limited(x);
        y = limited(y);
        current_flags_ = clip_flags(x, y);
    }
    start_x_ = current_x_ = x;
    start_y_ = current_y_ = y;
}

// A part already inside the box horizontally: drop it when it lies wholly
// above or below, otherwise move its outside ends onto the top or bottom edge.
void Rasterizer::clip_vertically(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                 unsigned f1, unsigned f2) {
    f1 &= 10u;
    f2 &= 10u;
    if ((f1 | f2) == 0) {
        line(x1, y1, x2, y2);
        return;
    }
    // At least one flag is set here, so equal flags put both ends beyond the same edge.
    if (f1 == f2) {
        return;
    }
    std::int32_t tx1 = x1, ty1 = y1, tx2 = x2, ty2 = y2;
    // Each cut is computed from the original ends, so moving one does not bend the other. The
    // flags differ, hence y1 != y2 and the division is defined. With the top at 0, (0, -256) to
    // (512, 256) is cut to start at (256, 0).
    if (f1 & 8u) {
        tx1 = intersect(x1, clip_y1_ - y1, x2 - x1, y2 - y1);
        ty1 = clip_y1_;
    }
    if (f1 & 2u) {
        tx1 = intersect(x1, clip_y2_ - y1, x2 - x1, y2 - y1);
        ty1 = clip_y2_;
    }
    if (f2 & 8u) {
        tx2 = intersect(x1, clip_y1_ - y1, x2 - x1, y2 - y1);
        ty2 = clip_y1_;
    }
    if (f2 & 2u) {
        tx2 = intersect(x1, clip_y2_ - y1, x2 - x1, y2 - y1);
        ty2 = clip_y2_;
    }
    line(tx1, ty1, tx2, ty2);
}

void Rasterizer::line_to(std::int32_t x2, std::int32_t y2) {
    if (!clipping_) {
        line(current_x_, current_y_, x2, y2);
        current_x_ = x2;
        current_y_ = y2;
        return;
    }
    // The clipper's differences stay within 32 bits.
    const std::int32_t x1 = limited(current_x_);
    const std::int32_t y1 = limited(current_y_);
    x2 = limited(x2);
    y2 = limited(y2);
    current_x_ = x2;
    current_y_ = y2;

    const unsigned f1 = current_flags_;
    const unsigned f2 = clip_flags(x2, y2);
    current_flags_ = f2;
    if ((f1 & 10u) == (f2 & 10u) && (f1 & 10u) != 0) {
        return;  // both ends beyond the same horizontal edge
    }

    // Which ends lie right (bit 0) or left (bit 2) of the box, first end in the high bits.
    const std::int32_t left = clip_x1_;
    const std::int32_t right = clip_x2_;
    switch (((f1 & 5u) << 1) | (f2 & 5u)) {
    case 0:  // inside horizontally
        clip_vertically(x1, y1, x2, y2, f1, f2);
        break;
    case 1: {  // leaves through the right edge
        const std::int32_t y3 = intersect(y1, right - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        clip_vertically(x1, y1, right, y3, f1, f3);
        clip_vertically(right, y3, right, y2, f3, f2);
        break;
    }
    case 2: {  // enters through the right edge
        const std::int32_t y3 = intersect(y1, right - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        clip_vertically(right, y1, right, y3, f1, f3);
        clip_vertically(right, y3, x2, y2, f3, f2);
        break;
    }
    case 3:  // wholly right
        clip_vertically(right, y1, right, y2, f1, f2);
        break;
    case 4: {  // leaves through the left edge
        const std::int32_t y3 = intersect(y1, left - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        clip_vertically(x1, y1, left, y3, f1, f3);
        clip_vertically(left, y3, left, y2, f3, f2);
        break;
    }
    case 6: {  // from right of the box to left of it
        const std::int32_t y3 = intersect(y1, right - x1, y2 - y1, x2 - x1);
        const std::int32_t y4 = intersect(y1, left - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        const unsigned f4 = clip_flags_y(y4);
        clip_vertically(right, y1, right, y3, f1, f3);
        clip_vertically(right, y3, left, y4, f3, f4);
        clip_vertically(left, y4, left, y2, f4, f2);
        break;
    }
    case 8: {  // enters through the left edge
        const std::int32_t y3 = intersect(y1, left - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        clip_vertically(left, y1, left, y3, f1, f3);
        clip_vertically(left, y3, x2, y2, f3, f2);
        break;
    }
    case 9: {  // from left of the box to right of it
        const std::int32_t y3 = intersect(y1, left - x1, y2 - y1, x2 - x1);
        const std::int32_t y4 = intersect(y1, right - x1, y2 - y1, x2 - x1);
        const unsigned f3 = clip_flags_y(y3);
        const unsigned f4 = clip_flags_y(y4);
        clip_vertically(left, y1, left, y3, f1, f3);
        clip_vertically(left, y3, right, y4, f3, f4);
        clip_vertically(right, y4, right, y2, f4, f2);
        break;
    }
    case 12:  // wholly left
        clip_vertically(left, y1, left, y2, f1, f2);
        break;
    default:
        break;
    }
}

void Rasterizer::sort() {
    if (sorted_valid_) {
        return;
    }
    // The last cell is still open and would be missed by the counts. Setting the position to
    // kNoCell afterwards stops the next edge from pushing it a second time.
    flush_cell();
    cell_x_ = kNoCell;
    cell_y_ = kNoCell;
    cell_area_ = 0;
    cell_cover_ = 0;
    sorted_valid_ = true;

    const std::size_t n = cells_.size();
    sorted_.resize(n);
    by_column_.resize(n);
    if (n == 0) {
        row_start_.clear();
        return;
    }

    // Two stable counting sorts: by column, then by row, which keeps the
    // column order inside each row. The count tables are offset so that,
    // after scattering, they hold each bucket's first index.
    const std::size_t width = static_cast<std::size_t>(max_x_ - min_x_ + 1);
    const std::size_t height = static_cast<std::size_t>(max_y_ - min_y_ + 1);

    // With 2, 0 and 1 cells in three columns the table is 0 0 2 0 1, then 0 0 2 2 3 after summing.
    // Scattering through slot column + 1 leaves 0 2 2 3 3, whose first entries are the starts 0, 2
    // and 2.
    counts_.assign(width + 2, 0);
    for (const RasterCell& c : cells_) {
        ++counts_[static_cast<std::size_t>(c.x - min_x_) + 2];
    }
    for (std::size_t i = 2; i < width + 2; ++i) {
        counts_[i] += counts_[i - 1];
    }
    for (const RasterCell& c : cells_) {
        by_column_[counts_[static_cast<std::size_t>(c.x - min_x_) + 1]++] = c;
    }

    row_start_.assign(height + 2, 0);
    for (const RasterCell& c : by_column_) {
        ++row_start_[static_cast<std::size_t>(c.y - min_y_) + 2];
    }
    for (std::size_t i = 2; i < height + 2; ++i) {
        row_start_[i] += row_start_[i - 1];
    }
    // Reading by_column_ from front to back is what keeps each row in column order.
    for (const RasterCell& c : by_column_) {
        sorted_[row_start_[static_cast<std::size_t>(c.y - min_y_) + 1]++] = c;
    }
    // row_start_[r] is now the first cell of row r and row_start_[height] the end.
}

// Sweeps one row's sorted cells, with sum holding the cover of everything so far. A cell sets its
// own pixel from sum and area, and the gap up to the next cell is filled from sum alone. The
// caller clears the window from lo to hi beforehand.
template <bool Aliased>
void Rasterizer::row_coverage(const RasterCell* cells, std::size_t count, std::int32_t lo, std::int32_t hi) {
    std::uint8_t* out = coverage_.data();  // column x is out[x - lo]
    std::int32_t sum = 0;
    std::size_t i = 0;
    while (i < count) {
        const std::int32_t x = cells[i].x;
        std::int32_t area = cells[i].area;
        std::int32_t cover = cells[i].cover;
        // Several edges, or one returning edge, can leave more than one cell for a pixel; they
        // must be added up before its coverage is taken.
        for (++i; i < count && cells[i].x == x; ++i) {
            area += cells[i].area;
            cover += cells[i].cover;
        }
        // Cells left of lo count too: they paint nothing themselves but carry their cover into the
        // window.
        sum += cover;

        std::int32_t span_start = x;
        // With no area the pixel is covered evenly, so it simply joins the span that follows.
        if (area != 0) {
            if (x >= lo && x < hi) {
                if constexpr (Aliased) {
                    out[x - lo] = 255;
                } else {
                    // An edge straight down the middle of a pixel has cover 256 and area 65536,
                    // giving (131072 - 65536) >> 9 = 128. The absolute value makes both drawing
                    // directions fill alike, and a full 256 is capped to 255.
                    const std::int32_t a = std::abs(((sum * 512) - area) >> 9);
                    out[x - lo] = static_cast<std::uint8_t>(std::min(a, 255));
                }
            }
            span_start = x + 1;
        }
        if (i < count) {
            const bool covered = Aliased ? (sum & 0x7FFFFF) != 0 : sum != 0;
            if (covered) {
                const std::int32_t from = std::max(span_start, lo);
                const std::int32_t to = std::min<std::int32_t>(cells[i].x, hi);
                if (from < to) {
                    const std::uint8_t a =
                        Aliased ? std::uint8_t{255} : static_cast<std::uint8_t>(std::min(std::abs(sum), 255));
                    std::memset(out + (from - lo), a, static_cast<std::size_t>(to - from));
                }
            }
        }
    }
}

template <bool Aliased>
void Rasterizer::render_rows(const Canvas& canvas, const Rect& area, std::uint32_t colour) {
    sort();
    if (sorted_.empty()) {
        return;
    }
    // Columns and rows are cut to the clip, the canvas and the touched pixels, with exclusive
    // ends, so a clip larger than the canvas does no harm.
    const std::int32_t x0 = std::max({area.left, 0, min_x_});
    const std::int32_t x1 = std::min({area.right, canvas.width, max_x_ + 1});
    const std::int32_t y0 = std::max({area.top, 0, min_y_});
    const std::int32_t y1 = std::min({area.bottom, canvas.height, max_y_ + 1});
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const std::size_t columns = static_cast<std::size_t>(x1 - x0);
    // The buffer is kept between calls and only grows; no row needs more than these columns.
    if (coverage_.size() < columns) {
        coverage_.resize(std::max(columns, coverage_.size() * 2));
    }

    for (std::int32_t y = y0; y < y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - min_y_);
        // The table has an entry past the last row, so row + 1 is valid for the bottom row too.
        const std::size_t first = row_start_[row];
        const std::size_t count = row_start_[row + 1] - first;
        if (count == 0) {
            continue;
        }
        const RasterCell* cells = sorted_.data() + first;
        // Nothing reaches past the row's first and last cells.
        const std::int32_t lo = std::max<std::int32_t>(x0, cells[0].x);
        const std::int32_t hi = std::min<std::int32_t>(x1, cells[count - 1].x + 1);
        if (lo >= hi) {
            continue;
        }
        // The buffer still holds the previous row, and row_coverage writes only covered pixels, so
        // the window must be cleared first.
        std::memset(coverage_.data(), 0, static_cast<std::size_t>(hi - lo));
        row_coverage<Aliased>(cells, count, lo, hi);
        blend_fill_span(canvas.row(y) + lo, coverage_.data(), hi - lo, colour);
    }
}

void Rasterizer::render(const Canvas& canvas, const Rect* clip, std::uint32_t colour) {
    const Rect whole{0, 0, canvas.width, canvas.height};
    render_rows<false>(canvas, clip != nullptr ? device_rect(canvas, *clip) : whole, colour);
}

void Rasterizer::render_aliased(const Canvas& canvas, std::uint32_t colour) {
    // Takes the same path as render, but a pixel the outline cuts with non-zero area gets full
    // coverage instead of a share.
    render_rows<true>(canvas, Rect{0, 0, canvas.width, canvas.height}, colour);
}

void Rasterizer::render_aliased(const Canvas& canvas, const Rect* clip, std::uint32_t colour) {
    const Rect whole{0, 0, canvas.width, canvas.height};
    render_rows<true>(canvas, clip != nullptr ? device_rect(canvas, *clip) : whole, colour);
}

} // namespace qor
