#include "tools/generators/skin/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"

namespace skin {

Image::Image(int w, int h, std::uint32_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

qor::PathPoint polar(float cx, float cy, float radius, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

Points arc(float cx, float cy, float radius, float from_degrees, float to_degrees) {
    // About one vertex per 1.5 px of arc keeps curves smooth at every size.
    const float length = std::abs(to_degrees - from_degrees) * std::numbers::pi_v<float> / 180.0f * radius;
    const int steps = std::max(2, static_cast<int>(length / 1.5f));
    Points points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(polar(cx, cy, radius,
                               from_degrees + (to_degrees - from_degrees) * static_cast<float>(i) / static_cast<float>(steps)));
    return points;
}

Points rounded_rect(float left, float top, float right, float bottom, float radius) {
    radius = std::min({radius, (right - left) / 2, (bottom - top) / 2});
    if (radius <= 0.0f) return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Points points;
    auto corner = [&](float cx, float cy, float from) {
        const Points a = arc(cx, cy, radius, from, from + 90.0f);
        points.insert(points.end(), a.begin(), a.end());
    };
    corner(right - radius, top + radius, 0.0f);
    corner(right - radius, bottom - radius, 90.0f);
    corner(left + radius, bottom - radius, 180.0f);
    corner(left + radius, top + radius, 270.0f);
    return points;
}

namespace {

void render(const qor::Canvas& canvas, qor::Rasterizer& rasterizer, std::uint32_t colour) {
    rasterizer.sort();
    rasterizer.render(canvas, nullptr, colour);
}

} // namespace

void fill(const qor::Canvas& canvas, std::span<const qor::PathPoint> polygon, std::uint32_t colour) {
    qor::Rasterizer rasterizer;
    qor::PolylinePath path(polygon, true);
    qor::add_path(rasterizer, path);
    render(canvas, rasterizer, colour);
}

void fill(const qor::Canvas& canvas, std::span<const Points> polygons, std::uint32_t colour) {
    qor::Rasterizer rasterizer;
    for (const Points& polygon : polygons) {
        qor::PolylinePath path(polygon, true);
        qor::add_path(rasterizer, path);
    }
    render(canvas, rasterizer, colour);
}

void stroke(const qor::Canvas& canvas, std::span<const qor::PathPoint> points, float width, std::uint32_t colour,
            bool closed) {
    qor::Stroker stroker;
    stroker.set_width(width);
    for (std::size_t i = 0; i < points.size(); ++i)
        stroker.add_vertex(points[i].x, points[i].y, i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
    if (closed) stroker.add_vertex(0.0f, 0.0f, qor::path_cmd::end_closed_poly);
    qor::Rasterizer rasterizer;
    qor::add_path(rasterizer, stroker);
    render(canvas, rasterizer, colour);
}

void fill_disc(const qor::Canvas& canvas, float cx, float cy, float radius, std::uint32_t colour) {
    Points circle = arc(cx, cy, radius, 0.0f, 360.0f);
    circle.pop_back();
    fill(canvas, circle, colour);
}

void fill_ring(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, std::uint32_t colour) {
    Points outside = arc(cx, cy, outer, 0.0f, 360.0f);
    Points inside = arc(cx, cy, inner, 360.0f, 0.0f);  // the other way round: a hole
    outside.pop_back();
    inside.pop_back();
    const Points both[] = {outside, inside};
    fill(canvas, both, colour);
}

void fill_ring_arc(const qor::Canvas& canvas, float cx, float cy, float inner, float outer, float from_degrees,
                   float to_degrees, std::uint32_t colour) {
    Points band = arc(cx, cy, outer, from_degrees, to_degrees);
    const Points back = arc(cx, cy, inner, to_degrees, from_degrees);
    band.insert(band.end(), back.begin(), back.end());
    fill(canvas, band, colour);
}

void fill_rounded(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t colour) {
    fill(canvas, rounded_rect(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                              static_cast<float>(r.bottom), radius),
         colour);
}

void outline_rounded(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t colour) {
    stroke(canvas,
           rounded_rect(static_cast<float>(r.left) + 0.5f, static_cast<float>(r.top) + 0.5f,
                        static_cast<float>(r.right) - 0.5f, static_cast<float>(r.bottom) - 0.5f, radius - 0.5f),
           1.0f, colour, true);
}

void fill_rounded_gradient(const qor::Canvas& canvas, const qor::Rect& r, float radius, std::uint32_t top,
                           std::uint32_t bottom) {
    // Rows are filled one colour each, each clipped by the rounded shape's
    // coverage drawn into a row-sized canvas view.
    for (int y = std::max(0, r.top); y < std::min(canvas.height, r.bottom); ++y) {
        const float t = r.height() > 1 ? static_cast<float>(y - r.top) / static_cast<float>(r.height() - 1) : 0.0f;
        const qor::Canvas row{canvas.row(y), canvas.width, 1, canvas.stride};
        fill(row,
             rounded_rect(static_cast<float>(r.left), static_cast<float>(r.top - y), static_cast<float>(r.right),
                          static_cast<float>(r.bottom - y), radius),
             mix(top, bottom, t));
    }
}

void hline(const qor::Canvas& canvas, int x0, int x1, int y, std::uint32_t colour) {
    qor::fill_rect(canvas, {x0, y, x1, y + 1}, colour);
}

void vline(const qor::Canvas& canvas, int x, int y0, int y1, std::uint32_t colour) {
    qor::fill_rect(canvas, {x, y0, x + 1, y1}, colour);
}

int text_width(const qor::BitmapFont& font, std::string_view text, int tracking) {
    const qor::Rect ink = ink_bounds(font, text, tracking);
    return ink.empty() ? 0 : ink.right;
}

void text_at(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
               std::string_view text, int tracking) {
    if (tracking == 0) {
        qor::draw_text(canvas, font, x, y, colour, text);
        return;
    }
    for (char c : text) {
        const qor::Glyph* glyph = font.find(static_cast<unsigned char>(c));
        if (!glyph) continue;
        qor::draw_text(canvas, font, x, y, colour, std::string_view(&c, 1));
        x += glyph->x_advance + tracking;
    }
}

qor::Rect ink_bounds(const qor::BitmapFont& font, std::string_view text, int tracking) {
    constexpr int kPad = 8;
    const int width = static_cast<int>(text.size()) * (16 + std::max(0, tracking)) + 2 * kPad;
    const int height = 24 + 2 * kPad;
    Image scratch = mask_image(width, height);
    text_at(scratch.canvas(), font, kPad, kPad, 0xFFFFFFFFu, text, tracking);
    qor::Rect ink{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (scratch.pixels[static_cast<std::size_t>(y) * width + x] & 0xFF) {
                ink.left = std::min(ink.left, x - kPad);
                ink.top = std::min(ink.top, y - kPad);
                ink.right = std::max(ink.right, x - kPad + 1);
                ink.bottom = std::max(ink.bottom, y - kPad + 1);
            }
    return ink.empty() ? qor::Rect{} : ink;
}

void text_centred(const qor::Canvas& canvas, const qor::BitmapFont& font, const qor::Rect& box, std::uint32_t colour,
                  std::string_view text, int tracking) {
    const qor::Rect ink = ink_bounds(font, text, tracking);
    const int x = box.left + (box.width() - ink.width()) / 2 - ink.left;
    const int y = box.top + (box.height() - ink.height()) / 2 - ink.top;
    text_at(canvas, font, x, y, colour, text, tracking);
}

} // namespace skin
