/*
 * Turns shapes, gradients and bitmap text given in layout pixels into pixels of an image at its
 * zoom. A public helper builds a Zoom from the canvas, maps its coordinates to device pixels, and
 * hands them to a file-local function that works only there. Filled and stroked paths meet in
 * render, while rectangles and glyphs go straight to the toolkit through an unzoomed view.
 * Canvases are views into the pixels of an Image, so the Image has to outlive them. Curves are
 * computed on the device, and polar, arc and rounded_rect map them back so that a later fill or
 * stroke places them again.
 */
#include "tools/generators/skin/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"

namespace skin {

// The pixel buffer is sized from device_width and device_height, so those members must stay
// declared before pixels, since members initialise in declaration order.
Image::Image(int w, int h, std::uint32_t fill, qor::Scale s)
    : width(w), height(h), scale(s), device_width(s.to_device(w)), device_height(s.to_device(h)),
      pixels(static_cast<std::size_t>(device_width) * static_cast<std::size_t>(device_height), fill) {}

qor::Canvas Image::band(int y, int h) { return part(canvas(), {0, y, width, y + h}); }

// The result shares the parent's pixels and stride, so drawing in it draws in the parent. The new
// origin adds the rectangle's corner to the parent's, which lets nested parts keep rounding from
// the image's own zero.
qor::Canvas part(const qor::Canvas& canvas, const qor::Rect& rect) {
    const Zoom z(canvas);
    const qor::Rect d = z.rect(rect);
    // Right and bottom are clamped from left and top upwards, so a rectangle outside the canvas
    // gives a view of zero size, not a negative one.
    const int left = std::clamp(d.left, 0, canvas.width), top = std::clamp(d.top, 0, canvas.height);
    const int right = std::clamp(d.right, left, canvas.width), bottom = std::clamp(d.bottom, top, canvas.height);
    return {canvas.row(top) + left, right - left, bottom - top, canvas.stride, canvas.scale,
            {canvas.origin.x + rect.left, canvas.origin.y + rect.top}};
}

// At 200 % with origin 0, u = 2.25 lies in layout pixel 2, whose device edges are 4 and 6, so it
// lands on 4 + 0.25 * 2 = 4.5. Using floor instead of truncation keeps the fraction positive for
// negative u.
float Zoom::place(int origin, float u) const {
    if (scale_.percent() == 100) return u;
    // Between the device edges of the layout pixel u lies in.
    const float n = std::floor(u);
    const int edge_n = edge(origin, static_cast<int>(n));
    const int next = edge(origin, static_cast<int>(n) + 1);
    return static_cast<float>(edge_n) + (u - n) * static_cast<float>(next - edge_n);
}

// The device position is relative to the view, so the origin's device place is added before
// looking up the layout pixel and taken off again after. At 200 % with origin 10, d = 5 gives base
// 20, pixel 12 with edges 4 and 6, and so 2 + 0.5 = 2.5. The division needs neighbouring layout
// edges to land on different device pixels, as they do at 100 % and above.
float Zoom::unplace(int origin, float d) const {
    if (scale_.percent() == 100) return d;
    const int base = scale_.to_device(origin);
    const int n = scale_.to_layout(static_cast<int>(std::floor(d)) + base);   // the layout pixel d lies in
    const int edge_n = scale_.to_device(n) - base;
    const int next = scale_.to_device(n + 1) - base;
    return static_cast<float>(n - origin) + (d - static_cast<float>(edge_n)) / static_cast<float>(next - edge_n);
}

// The alpha of both inputs is ignored and the result is opaque. t must stay within 0 to 1, as
// nothing clamps it and an overshooting channel would spill into its neighbours. A channel going
// from 0x10 to 0x20 at t = 0.25 becomes 0x14.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

namespace {

// The primitives are given device pixels: the view as the toolkit sees an
// unzoomed one.
qor::Canvas device(const qor::Canvas& canvas) {
    // Coordinates are already zoomed when they reach a primitive, so the scale and origin are
    // dropped here to keep them from counting twice.
    return {canvas.pixels, canvas.width, canvas.height, canvas.stride, qor::Scale{}, {0, 0}};
}

// Device geometry: centre (cx, cy) and radius are device pixels here.
qor::PathPoint device_polar(float cx, float cy, float radius, float degrees) {
    // Device y grows downwards, hence the minus before the cosine: 90 degrees around (10, 10) with
    // radius 4 gives (14, 10), to the right.
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

Points device_arc(float cx, float cy, float radius, float from_degrees, float to_degrees) {
    // About one vertex per 1.5 px of arc keeps curves smooth at every size.
    const float length = std::abs(to_degrees - from_degrees) * std::numbers::pi_v<float> / 180.0f * radius;
    // Radius 10 over 90 degrees is about 15.7 px long, which gives 10 steps and 11 points, both
    // ends included. The minimum of 2 keeps a tiny arc from collapsing into a single chord.
    const int steps = std::max(2, static_cast<int>(length / 1.5f));
    Points points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(device_polar(
            cx, cy, radius, from_degrees + (to_degrees - from_degrees) * static_cast<float>(i) / static_cast<float>(steps)));
    return points;
}

Points device_rounded_rect(float left, float top, float right, float bottom, float radius) {
    // A radius over half the shorter side would make the corners overlap, so it is cut to that
    // half.
    radius = std::min({radius, (right - left) / 2, (bottom - top) / 2});
    // The plain corners run clockwise like the rounded ones below, which matters to callers that
    // reverse a shape to cut a hole.
    if (radius <= 0.0f) return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Points points;
    auto corner = [&](float cx, float cy, float from) {
        const Points a = device_arc(cx, cy, radius, from, from + 90.0f);
        points.insert(points.end(), a.begin(), a.end());
    };
    // Clockwise from the top right, each arc starts where the previous side ends; the straight
    // sides come from joining one arc's last point to the next one's first.
    corner(right - radius, top + radius, 0.0f);
    corner(right - radius, bottom - radius, 90.0f);
    corner(left + radius, bottom - radius, 180.0f);
    corner(left + radius, top + radius, 270.0f);
    return points;
}

Points to_layout(const Zoom& z, Points points) {
    for (qor::PathPoint& p : points) p = z.layout_point(p);
    return points;
}

Points to_device(const Zoom& z, std::span<const qor::PathPoint> points) {
    Points out(points.begin(), points.end());
    for (qor::PathPoint& p : out) p = z.point(p);
    return out;
}

void render(const qor::Canvas& canvas, qor::Rasterizer& rasterizer, std::uint32_t colour) {
    rasterizer.sort();
    rasterizer.render(device(canvas), nullptr, colour);
}

void fill_device(const qor::Canvas& canvas, std::span<const Points> polygons, std::uint32_t colour) {
    qor::Rasterizer rasterizer;
    // All polygons enter one rasterizer before the single render. Rendered one by one, an opposite
    // turn could not cut a hole and would just be painted on top.
    for (const Points& polygon : polygons) {
        qor::PolylinePath path(polygon, true);
        qor::add_path(rasterizer, path);
    }
    render(canvas, rasterizer, colour);
}

void fill_device(const qor::Canvas& canvas, const Points& polygon, std::uint32_t colour) {
    fill_device(canvas, std::span<const Points>(&polygon, 1), colour);
}

Points device_circle(const Zoom& z, float cx, float cy, float radius, bool clockwise = true) {
    Points circle = clockwise ? device_arc(z.x(cx), z.y(cy), z.length(radius), 0.0f, 360.0f)
                              : device_arc(z.x(cx), z.y(cy), z.length(radius), 360.0f, 0.0f);
    // The point at the end of the full turn repeats the first one, and the path is closed anyway.
    circle.pop_back();
    return circle;
}

Points device_rounded(const qor::Rect& d, float radius) {
    return device_rounded_rect(static_cast<float>(d.left), static_cast<float>(d.top), static_cast<float>(d.right),
                               static_cast<float>(d.bottom), radius);
}

} // namespace

// The point is found on the device circle and then mapped back, so it is exact only for a view
// with the same scale and origin as this canvas.
qor::PathPoint polar(const qor::Canvas& canvas, float cx, float cy, float radius, float degrees) {
    const Zoom z(canvas);
    return z.layout_point(device_polar(z.x(cx), z.y(cy), z.length(radius), degrees));
}

Points arc(const qor::Canvas& canvas, float cx, float cy, float radius, float from_degrees, float to_degrees) {
    const Zoom z(canvas);
    return to_layout(z, device_arc(z.x(cx), z.y(cy), z.length(radius), from_degrees, to_degrees));
}

Points rounded_rect(const qor::Canvas& canvas, float left, float top, float right, float bottom, float radius) {
    const Zoom z(canvas);
    return to_layout(z, device_rounded_rect(z.x(left), z.y(top), z.x(right), z.y(bottom), z.length(radius)));
}

void fill(const qor::Canvas& canvas, std::span<const qor::PathPoint> polygon, std::uint32_t colour) {
    fill_device(canvas, to_device(Zoom(canvas), polygon), colour);
}

void fill(const qor::Canvas& canvas, std::span<const Points> polygons, std::uint32_t colour) {
    const Zoom z(canvas);
    std::vector<Points> placed;
    for (const Points& polygon : polygons) placed.push_back(to_device(z, polygon));
    fill_device(canvas, placed, colour);
}

// Vertices are placed between device edges, while the width grows by the plain zoom factor, so a
// stroke's sides need not fall on whole pixels.
void stroke(const qor::Canvas& canvas, std::span<const qor::PathPoint> points, float width, std::uint32_t colour,
            bool closed) {
    const Zoom z(canvas);
    qor::Stroker stroker;
    stroker.set_width(z.length(width));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const qor::PathPoint p = z.point(points[i]);
        stroker.add_vertex(p.x, p.y, i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
    }
    // This vertex only carries the closing command; its zeros are not a point of the path.
    if (closed) stroker.add_vertex(0.0f, 0.0f, qor::path_cmd::end_closed_poly);
    qor::Rasterizer rasterizer;
    qor::add_path(rasterizer, stroker);
    render(canvas, rasterizer, colour);
}

void fill_disc(const qor::Canvas& canvas, float cx, float cy, float radius, std::uint32_t colour) {
    fill_device(canvas, device_circle(Zoom(canvas), cx, cy, radius), colour);
}

void fill_ring(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, std::uint32_t colour) {
    const Zoom z(canvas);
    // Inside the inner circle the two turns cancel to 0 and nothing is filled; between the circles
    // only the outer one counts.
    const Points both[] = {device_circle(z, cx, cy, outer), device_circle(z, cx, cy, inner, false)};  // a hole
    fill_device(canvas, both, colour);
}

void fill_ring_arc(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, float from_degrees,
                   float to_degrees, std::uint32_t colour) {
    const Zoom z(canvas);
    // One outline goes out along the outer arc and back along the inner one. The inner arc must
    // run from to_degrees to from_degrees, or the joining edges would cross the band instead of
    // closing its ends.
    Points band = device_arc(z.x(cx), z.y(cy), z.length(outer), from_degrees, to_degrees);
    const Points back = device_arc(z.x(cx), z.y(cy), z.length(inner), to_degrees, from_degrees);
    band.insert(band.end(), back.begin(), back.end());
    fill_device(canvas, band, colour);
}

// Each edge is rounded by itself, not as position plus size, so boxes sharing a layout edge meet
// without gap or overlap at any zoom.
void box(const qor::Canvas& canvas, const qor::Rect& rect, std::uint32_t colour) {
    qor::fill_rect(device(canvas), Zoom(canvas).rect(rect), colour);
}

void device_box(const qor::Canvas& canvas, const qor::Rect& rect, std::uint32_t colour) {
    qor::fill_rect(device(canvas), rect, colour);
}

void fill_rounded(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t colour) {
    const Zoom z(canvas);
    fill_device(canvas, device_rounded(z.rect(r), z.length(radius)), colour);
}

void outline_rounded(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t colour) {
    const Zoom z(canvas);
    if (z.scale().percent() == 100) {
        // On pixel centres, as the skin has always had it.
        const Points path = device_rounded_rect(static_cast<float>(r.left) + 0.5f, static_cast<float>(r.top) + 0.5f,
                                                static_cast<float>(r.right) - 0.5f,
                                                static_cast<float>(r.bottom) - 0.5f, radius - 0.5f);
        // With left at 10 the path runs at 10.5 and the 1-px stroke covers exactly column 10. The
        // radius shrinks by the same half pixel because the path lies that far inside.
        stroke(canvas, path, 1.0f, colour, true);
        return;
    }
    // Zoomed, the outline is the ring between the rectangle's device edges
    // and those one layout pixel in, so its sides stay whole pixels.
    Points inner = device_rounded(z.rect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                                  std::max(0.0f, z.length(radius - 1.0f)));
    // Both shapes are built clockwise. Without the reversal the inside would count twice and be
    // filled solid.
    std::reverse(inner.begin(), inner.end());
    const Points both[] = {device_rounded(z.rect(r), z.length(radius)), inner};
    fill_device(canvas, both, colour);
}

void fill_rounded_gradient(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t top,
                           std::uint32_t bottom) {
    // Rows are filled one colour each, each clipped by the rounded shape's
    // coverage drawn into a row-sized canvas view.
    const Zoom z(canvas);
    const qor::Rect d = z.rect(r);
    const float device_radius = z.length(radius);
    // Only rows on the canvas are visited, but the shade is still measured from d.top, so a
    // clipped shape keeps its colours in place.
    for (int y = std::max(0, d.top); y < std::min(canvas.height, d.bottom); ++y) {
        // Five rows get 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour, which avoids
        // dividing by zero.
        const float t = d.height() > 1 ? static_cast<float>(y - d.top) / static_cast<float>(d.height() - 1) : 0.0f;
        // This view's only row is numbered 0, so the shape is moved up by y to match: with d.top =
        // 10, row 13 draws it with its top at -3.
        const qor::Canvas row{canvas.row(y), canvas.width, 1, canvas.stride};
        fill_device(row,
                    device_rounded_rect(static_cast<float>(d.left), static_cast<float>(d.top - y),
                                        static_cast<float>(d.right), static_cast<float>(d.bottom - y), device_radius),
                    mix(top, bottom, t));
    }
}

// x1 is excluded, and the line is one layout pixel thick, so at 200 % it fills two device rows.
void hline(const qor::Canvas& canvas, int x0, int x1, int y, std::uint32_t colour) {
    box(canvas, {x0, y, x1, y + 1}, colour);
}

void vline(const qor::Canvas& canvas, int x, int y0, int y1, std::uint32_t colour) {
    box(canvas, {x, y0, x + 1, y1}, colour);
}

namespace {

// Extra device columns between letters for tracking given in layout pixels.
int device_tracking(const qor::BitmapFont& font, int tracking) { return font.scale().to_device(tracking); }

// Calls draw(glyph, x) for each glyph of the text from pen position 0.
template <class Draw>
void lay_out(const qor::BitmapFont& font, std::string_view text, int tracking, Draw draw) {
    const int extra = device_tracking(font, tracking);
    int pen = 0;
    for (char c : text) {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        const qor::Glyph* glyph = font.find(static_cast<unsigned char>(c));
        if (!glyph) glyph = font.find('?');
        // With neither the character nor '?' in the font, the character is skipped and the pen
        // does not move.
        if (!glyph) continue;
        draw(*glyph, pen);
        // Tracking is also added after the last glyph, but that moves only the pen and so never
        // widens the measured ink.
        pen += glyph->x_advance + extra;
    }
}

qor::MaskView glyph_view(const qor::Glyph& g) {
    return {g.pixels, static_cast<std::int32_t>(g.width), static_cast<std::int32_t>(g.height),
            static_cast<std::int32_t>(g.stride), qor::Scale{}, {0, 0}};
}

} // namespace

void text_at_device(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
                    std::string_view text, int tracking) {
    const qor::Canvas d = device(canvas);
    lay_out(font, text, tracking, [&](const qor::Glyph& g, int pen) {
        qor::draw_mask(d, glyph_view(g), x + pen + g.x_offset, y + g.y_offset, colour);
    });
}

void text_at(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
             std::string_view text, int tracking) {
    const Zoom z(canvas);
    // Only the start is mapped through the zoom; the glyphs after it advance in device pixels, so
    // letter gaps do not vary with layout rounding.
    text_at_device(canvas, font, z.col(x), z.row(y), colour, text, tracking);
}

qor::Rect ink_bounds(const qor::BitmapFont& font, std::string_view text, int tracking) {
    // The bounds start inside out so that the first inked pixel sets all four sides. Text without
    // ink leaves them that way and returns an empty rectangle.
    qor::Rect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    lay_out(font, text, tracking, [&](const qor::Glyph& g, int pen) {
        for (std::uint32_t y = 0; y < g.height; ++y)
            for (std::uint32_t x = 0; x < g.width; ++x) {
                if (!g.pixels[static_cast<std::int64_t>(y) * g.stride + x]) continue;
                const int px = pen + g.x_offset + static_cast<int>(x), py = g.y_offset + static_cast<int>(y);
                // Right and bottom are exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}.
                ink = {std::min(ink.left, px), std::min(ink.top, py), std::max(ink.right, px + 1),
                       std::max(ink.bottom, py + 1)};
            }
    });
    return ink.empty() ? qor::Rect{} : ink;
}

// The width is measured from the pen position to the ink's right edge, so blank columns before the
// first letter count too.
int text_width(const qor::BitmapFont& font, std::string_view text, int tracking) {
    const qor::Rect ink = ink_bounds(font, text, tracking);
    if (ink.empty()) return 0;
    const qor::Scale s = font.scale();
    int layout = s.to_layout(ink.right);
    // At 200 % an ink edge at 15 needs 8 layout pixels, since 7 cover only 14 device columns.
    if (s.to_device(layout) < ink.right) ++layout;
    return layout;
}

void text_centred(const qor::Canvas& canvas, const qor::BitmapFont& font, const qor::Rect& box, std::uint32_t colour,
                  std::string_view text, int tracking) {
    const qor::Rect d = Zoom(canvas).rect(box);
    const qor::Rect ink = ink_bounds(font, text, tracking);
    // Subtracting ink.left makes up for ink that does not start at the pen. In a box from 10 to
    // 30, ink from 1 to 9 puts the pen at 10 + 6 - 1 = 15, so the ink covers 16 to 24 with 6 free
    // on both sides.
    const int x = d.left + (d.width() - ink.width()) / 2 - ink.left;
    // Height is that of this string's own ink, so texts with and without descenders get different
    // baselines in equal boxes.
    const int y = d.top + (d.height() - ink.height()) / 2 - ink.top;
    text_at_device(canvas, font, x, y, colour, text, tracking);
}

} // namespace skin
