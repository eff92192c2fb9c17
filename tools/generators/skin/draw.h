#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/canvas.h"
#include "framework/gui/path.h"

// Drawing helpers of the skin generator, on the toolkit's own renderer. Mask
// images are painted as grey on black: a pixel's grey level is its coverage.
namespace skin {

// An image being drawn: opaque 0xFFRRGGBB pixels.
struct Image {
    Image(int w, int h, std::uint32_t fill);
    qor::Canvas canvas() { return {pixels.data(), width, height, width}; }
    // A view of rows y .. y + h - 1 (a frame of a strip).
    qor::Canvas band(int y, int h) { return {pixels.data() + static_cast<std::size_t>(y) * width, width, h, width}; }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

// A mask image starts black; grey(c) paints coverage c.
inline Image mask_image(int w, int h) { return Image(w, h, 0xFF000000u); }
inline constexpr std::uint32_t grey(int coverage) {
    return 0xFF000000u | static_cast<std::uint32_t>(coverage) * 0x010101u;
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t);

using Points = std::vector<qor::PathPoint>;

// Angles in degrees, clockwise from 12 o'clock (as a knob's pointer turns).
qor::PathPoint polar(float cx, float cy, float radius, float degrees);
Points arc(float cx, float cy, float radius, float from_degrees, float to_degrees);
Points rounded_rect(float left, float top, float right, float bottom, float radius);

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

void fill_rounded(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t colour);
// A 1-px outline on pixel centres, inside the rectangle.
void outline_rounded(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t colour);
// Rows shaded from top to bottom, clipped to a rounded rectangle.
void fill_rounded_gradient(const qor::Canvas& canvas, const qor::Rect& rect, float radius, std::uint32_t top,
                           std::uint32_t bottom);
void hline(const qor::Canvas& canvas, int x0, int x1, int y, std::uint32_t colour);
void vline(const qor::Canvas& canvas, int x, int y0, int y1, std::uint32_t colour);

// Text in the bitmap font, with extra spacing between letters.
int text_width(const qor::BitmapFont& font, std::string_view text, int tracking = 0);
void text_at(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int y, std::uint32_t colour,
               std::string_view text, int tracking = 0);
// The text's inked rows and columns when drawn at (0, 0).
qor::Rect ink_bounds(const qor::BitmapFont& font, std::string_view text, int tracking = 0);
// Draws the text with its ink centred in the box (whole pixels).
void text_centred(const qor::Canvas& canvas, const qor::BitmapFont& font, const qor::Rect& box,
                  std::uint32_t colour, std::string_view text, int tracking = 0);

} // namespace skin
