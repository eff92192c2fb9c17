#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/gui/canvas.h"

namespace qor {

// Moves each byte of *pixel (alpha included) from the destination towards
// colour by coverage / 255, in the path renderer's exact integer steps.
void blend_fill(std::uint32_t* pixel, std::uint8_t coverage, std::uint32_t colour);
// The same for count pixels, each with its own coverage byte.
void blend_fill_span(std::uint32_t* pixels, const std::uint8_t* coverage, std::int32_t count,
                     std::uint32_t colour);

// One pixel's share of the outline: cover is the signed vertical extent of
// the edges crossing it, area their extent weighted by horizontal position.
#pragma pack(push, 1)
struct RasterCell {
    std::int16_t x;
    std::int16_t y;
    std::int32_t area;
    std::int16_t cover;
};
#pragma pack(pop)
static_assert(sizeof(RasterCell) == 10, "cells are kept small so rebuilds stay cache friendly");

// The largest coordinate (1/256 px) a path may give: one further out is
// taken as lying there, so the differences of two stay within 32 bits.
inline constexpr std::int32_t kSubpixelLimit = (1 << 30) - 1;

// Anti-aliased scanline rasterizer for filled outlines with the non-zero
// winding rule. Coordinates are 24.8 fixed point (1/256 px). The cells hold
// +-32767 pixels: of an edge reaching further only the part inside is
// walked, and what lies left or right of that range runs along its side,
// so the coverage inside stays right. The cells survive rendering: a widget
// rebuilds them (reset, feed, sort) only when its shape changes and
// re-renders otherwise.
class Rasterizer {
public:
    void reset();

    // One edge; horizontal edges add nothing.
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

    // Path input through the optional clipper.
    void move_to(std::int32_t x, std::int32_t y);
    void line_to(std::int32_t x, std::int32_t y);
    void close_polygon() { line_to(start_x_, start_y_); }

    // Edges are clipped to this box (1/256 px) from the next move_to on;
    // parts left or right of it become vertical edges on its sides so the
    // coverage inside stays right.
    void set_clip_box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void reset_clipping() { clipping_ = false; }

    // Room for this many cells within a bounding box of width x height
    // pixels, so that outlines within both feed, sort and render without
    // touching the heap.
    void reserve(std::size_t cells, std::int32_t width, std::int32_t height);

    // Orders the cells by row, then column. Does nothing when already sorted.
    void sort();

    // Blends colour into the canvas (whose first device pixel is the
    // rasterizer's (0, 0)) for the rows and columns inside clip, when given,
    // and the canvas. The cells are device pixels of the canvas (see
    // path_mapping in path.h); clip is in its layout units, so a control's
    // repaint clip maps to exactly the device pixels a fill of it covers.
    void render(const Canvas& canvas, const Rect* clip, std::uint32_t colour);
    // Hard edges: every touched pixel gets the full colour.
    void render_aliased(const Canvas& canvas, std::uint32_t colour);
    // The same limited to clip (layout units, as for render), when given: a
    // partial repaint must leave the pixels outside it as they are.
    void render_aliased(const Canvas& canvas, const Rect* clip, std::uint32_t colour);

    bool empty() const { return cells_.empty() && !has_open_cell(); }
    // Bounding box in pixels, inclusive; min > max while empty.
    std::int32_t min_x() const { return min_x_; }
    std::int32_t min_y() const { return min_y_; }
    std::int32_t max_x() const { return max_x_; }
    std::int32_t max_y() const { return max_y_; }

private:
    static constexpr std::int32_t kNoCell = INT32_MIN;

    bool has_open_cell() const { return cell_x_ != kNoCell && (cell_area_ | cell_cover_) != 0; }
    void set_cell(std::int32_t x, std::int32_t y);
    void add(std::int32_t cover, std::int32_t area) {
        cell_cover_ += winding_ * cover;
        cell_area_ += winding_ * area;
    }
    void flush_cell();
    void reserve_cells(std::size_t extra);
    void walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void walk_inside_cell_range(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void horizontal_run(std::int32_t ey, std::int32_t x1, std::int32_t fy1, std::int32_t x2, std::int32_t fy2);

    unsigned clip_flags(std::int32_t x, std::int32_t y) const;
    unsigned clip_flags_y(std::int32_t y) const;
    void clip_vertically(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, unsigned f1,
                         unsigned f2);

    // Fills coverage_ for one row over columns [lo, hi); aliased gives 0 or 255.
    template <bool Aliased>
    void row_coverage(const RasterCell* cells, std::size_t count, std::int32_t lo, std::int32_t hi);
    template <bool Aliased>
    void render_rows(const Canvas& canvas, const Rect& area, std::uint32_t colour);

    std::vector<RasterCell> cells_;         // in insertion order, kept so more edges can follow
    std::vector<RasterCell> by_column_;     // scratch of the first sort pass
    std::vector<RasterCell> sorted_;        // by row, then column
    std::vector<std::uint32_t> row_start_;  // first sorted cell of each bounding-box row
    std::vector<std::uint32_t> counts_;     // scratch of the column pass
    std::vector<std::uint8_t> coverage_;    // one row of the render
    bool sorted_valid_ = false;

    // The cell the walk is in; written out when the walk leaves it.
    std::int32_t cell_x_ = kNoCell;
    std::int32_t cell_y_ = kNoCell;
    std::int32_t cell_area_ = 0;
    std::int32_t cell_cover_ = 0;
    std::int32_t winding_ = 1;  // -1 while an upward edge is walked downwards

    std::int32_t min_x_ = 32767;
    std::int32_t min_y_ = 32767;
    std::int32_t max_x_ = -32767;
    std::int32_t max_y_ = -32767;

    std::int32_t start_x_ = 0;
    std::int32_t start_y_ = 0;
    std::int32_t current_x_ = 0;
    std::int32_t current_y_ = 0;
    unsigned current_flags_ = 0;

    bool clipping_ = false;
    std::int32_t clip_x1_ = 0;
    std::int32_t clip_y1_ = 0;
    std::int32_t clip_x2_ = 0;
    std::int32_t clip_y2_ = 0;
};

} // namespace qor
