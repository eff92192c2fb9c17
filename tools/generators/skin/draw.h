#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/canvas.h"
#include "framework/gui/path.h"
#include "framework/gui/scale.h"

// Drawing helpers of the skin generator, on the toolkit's own renderer. Mask
// images are painted as grey on black: a pixel's grey level is its coverage.
//
// Painters speak layout pixels at every zoom. A view (an image, a frame of a
// strip, a cell) knows its zoom and the layout position of its first pixel,
// and every helper maps what it is given by the one rounding rule: an edge
// at layout u of the image lands on device to_device(u). Rectangles and
// hairlines therefore cover whole device pixels, path vertices between two
// edges are placed proportionally between their device edges, and radii and
// stroke widths grow by the zoom's factor. At 100 % every mapping is the
// identity and the helpers draw exactly what they always drew.
namespace skin {

// An image being drawn: opaque 0xFFRRGGBB pixels, width x height layout
// pixels drawn at a zoom.
struct Image {
    Image(int w, int h, std::uint32_t fill, qor::Scale scale = {});
    qor::Canvas canvas() {
        return {pixels.data(), device_width, device_height, device_width, scale, {0, 0}};
    }
    // A view of layout rows y .. y + h - 1 (a frame of a strip).
    qor::Canvas band(int y, int h);

    int width;   // layout pixels
    int height;
    qor::Scale scale;
    int device_width;
    int device_height;
    std::vector<std::uint32_t> pixels;
};

// A mask image starts black; grey(c) paints coverage c.
inline Image mask_image(int w, int h, qor::Scale scale) { return Image(w, h, 0xFF000000u, scale); }
inline constexpr std::uint32_t grey(int coverage) {
    return 0xFF000000u | static_cast<std::uint32_t>(coverage) * 0x010101u;
}

// The part of a view under a layout rectangle (relative to the view), with
// its origin set so that its edges round as the whole view's do.
qor::Canvas part(const qor::Canvas& canvas, const qor::Rect& rect);

// Where a view's layout coordinates land in its device pixels.
class Zoom {
public:
    explicit Zoom(const qor::Canvas& canvas) : scale_(canvas.scale), origin_(canvas.origin) {}

    qor::Scale scale() const { return scale_; }
    // Edges (whole layout pixels).
    int col(int x) const { return edge(origin_.x, x); }
    int row(int y) const { return edge(origin_.y, y); }
    qor::Rect rect(const qor::Rect& r) const { return {col(r.left), row(r.top), col(r.right), row(r.bottom)}; }
    // Positions between edges, proportionally between their device edges.
    float x(float u) const { return place(origin_.x, u); }
    float y(float v) const { return place(origin_.y, v); }
    qor::PathPoint point(qor::PathPoint p) const { return {x(p.x), y(p.y)}; }
    // Lengths that are not edges: radii, stroke widths.
    float length(float l) const { return l * static_cast<float>(scale_.factor()); }
    // The layout position whose place is device position d (the inverse of x and y).
    qor::PathPoint layout_point(qor::PathPoint d) const { return {unplace(origin_.x, d.x), unplace(origin_.y, d.y)}; }

private:
    int edge(int origin, int u) const { return scale_.to_device(origin + u) - scale_.to_device(origin); }
    float place(int origin, float u) const;
    float unplace(int origin, float d) const;

    qor::Scale scale_;
    qor::Point origin_;
};

std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t);

// Layout points of a path; the helpers place each vertex on the device.
using Points = std::vector<qor::PathPoint>;

// Angles in degrees, clockwise from 12 o'clock (as a knob's pointer turns).
// Curves are round on the device at every zoom: the points below are the
// layout positions of points on the device circle around the centre's place.
qor::PathPoint polar(const qor::Canvas& canvas, float cx, float cy, float radius, float degrees);
Points arc(const qor::Canvas& canvas, float cx, float cy, float radius, float from_degrees, float to_degrees);
Points rounded_rect(const qor::Canvas& canvas, float left, float top, float right, float bottom, float radius);

void fill(const qor::Canvas& canvas, std::span<const qor::PathPoint> polygon, std::uint32_t colour);
// Several closed polygons filled together (non-zero: opposite turns cut holes).
void fill(const qor::Canvas& canvas, std::span<const Points> polygons, std::uint32_t colour);
void stroke(const qor::Canvas& canvas, std::span<const qor::PathPoint> points, float width, std::uint32_t colour,
            bool closed = false);

void fill_disc(const qor::Canvas& canvas, float cx, float cy, float radius, std::uint32_t colour);
void fill_ring(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, std::uint32_t colour);
// A band of the ring between two angles (an arc with square ends).
void fill_ring_arc(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, float from_degrees,
                   float to_degrees, std::uint32_t colour);

// Whole pixels of a layout rectangle, or of one in device pixels of the view.
void box(const qor::Canvas& canvas, const qor::Rect& rect, std::uint32_t colour);
void device_box(const qor::Canvas& canvas, const qor::Rect& rect, std::uint32_t colour);
void fill_rounded(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t colour);
// A 1-px outline inside the rectangle (one layout pixel: its device edges).
void outline_rounded(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t colour);
// Rows shaded from top to bottom, clipped to a rounded rectangle.
void fill_rounded_gradient(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t top,
                           std::uint32_t bottom);
void hline(const qor::Canvas& canvas, int x0, int x1, int y, std::uint32_t colour);
void vline(const qor::Canvas& canvas, int x, int y0, int y1, std::uint32_t colour);

// Text in the bitmap font (rasterised at the canvas's zoom: its glyph
// metrics are device pixels), with extra spacing between letters given in
// layout pixels. Positions are layout pixels; from its first position text
// is laid out at the device in the font's own spacing.
void text_at(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
             std::string_view text, int tracking = 0);
// The same with the first pen position at device pixel (x, y) of the canvas.
void text_at_device(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
                    std::string_view text, int tracking = 0);
// The text's inked rows and columns when drawn at (0, 0), in device pixels of the font.
qor::Rect ink_bounds(const qor::BitmapFont& font, std::string_view text, int tracking = 0);
// The layout width the text's ink needs (its device width, rounded up).
int text_width(const qor::BitmapFont& font, std::string_view text, int tracking = 0);
// Draws the text with its ink centred in the box (whole device pixels).
void text_centred(const qor::Canvas& canvas, const qor::BitmapFont& font, const qor::Rect& box,
                  std::uint32_t colour, std::string_view text, int tracking = 0);

} // namespace skin
