#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"

// Pixel primitives for 0xAARRGGBB canvases. Every primitive clips to the
// canvas and never reads outside its source; all write alpha 0xFF.
//
// Positions and sizes are layout units of the canvas: an edge at layout x
// lands on device scale.to_device(origin.x + x) - scale.to_device(origin.x)
// of it, so a rectangle at a zoom covers exactly the device pixels its
// edges give and neighbours never overlap or leave a gap. A block of a
// source (a strip's frame) is mapped the same way through the source's own
// scale and origin; where source and destination blocks differ by a device
// pixel, the smaller is drawn. Whole-source forms place all the source's
// device pixels with its top-left at the mapped position. At 100 % layout
// and device are the same and the primitives run as they always did.
//
// A source must be drawn at the canvas's zoom: one that is not is a
// programming error, caught by an assertion in debug builds; release builds
// draw nothing for it rather than a stretched or shrunk image.
namespace qor {

inline constexpr std::uint32_t kFrameColour = 0xFFF1EADD;

// Where layout edge x of a view whose first pixel lies at layout origin
// lands in the view's device pixels. Edges far outside every canvas are
// taken as lying far out, so that scaling them cannot overflow.
inline std::int32_t device_edge(Scale scale, std::int32_t origin, std::int32_t x) {
    if (scale.percent() == 100) return x;
    constexpr std::int64_t kFar = std::int64_t{1} << 28;
    const auto edge = [scale](std::int64_t v) {
        return scale.to_device(static_cast<std::int32_t>(v < -kFar ? -kFar : (v > kFar ? kFar : v)));
    };
    return edge(std::int64_t{origin} + x) - edge(origin);
}
// The device pixel of a canvas where its layout edge x (or y) lands.
inline std::int32_t device_x(const Canvas& canvas, std::int32_t x) { return device_edge(canvas.scale, canvas.origin.x, x); }
inline std::int32_t device_y(const Canvas& canvas, std::int32_t y) { return device_edge(canvas.scale, canvas.origin.y, y); }
// A layout rectangle of the canvas in its device pixels.
inline Rect device_rect(const Canvas& canvas, const Rect& r) {
    return {device_x(canvas, r.left), device_y(canvas, r.top), device_x(canvas, r.right), device_y(canvas, r.bottom)};
}

// Moves red, green and blue of d towards s by (m + 1) / 256 for m in 1..254;
// red and blue travel together in one packed operation.
inline std::uint32_t blend_mask(std::uint32_t d, std::uint32_t s, std::uint32_t m) {
    const std::uint32_t rb = ((m + 1) * ((s & 0x00FF00FFu) - (d & 0x00FF00FFu))) & 0xFF00FF00u;
    const std::uint32_t g = ((m + 1) * ((s & 0x0000FF00u) - (d & 0x0000FF00u))) & 0x00FF0000u;
    return (d + ((rb | g) >> 8)) | 0xFF000000u;
}

// The pixel after mask byte m of colour s lands on d.
inline std::uint32_t apply_mask(std::uint32_t d, std::uint32_t s, std::uint8_t m) {
    return m == 255 ? s : (m == 0 ? d : blend_mask(d, s, m));
}

void fill_rect(const Canvas& canvas, const Rect& rect, std::uint32_t colour);
// The same for a rectangle already in the canvas's device pixels (text and
// images that are laid out at the device, after their first position).
void fill_device_rect(const Canvas& canvas, const Rect& device, std::uint32_t colour);

// Copies a w x h block of source (at src_x, src_y) to (dst_x, dst_y).
void copy_image(const Canvas& source, std::int32_t src_x, std::int32_t src_y, const Canvas& canvas,
                std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h);
void copy_image(const Canvas& source, const Canvas& canvas, std::int32_t x, std::int32_t y);

// Draws colour through the mask placed at (x, y).
void draw_mask(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y, std::uint32_t colour);
// The w x h block of the mask at (src_x, src_y), placed at (dst_x, dst_y).
void draw_mask(const Canvas& canvas, const MaskView& mask, std::int32_t src_x, std::int32_t src_y,
               std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h, std::uint32_t colour);
// Like draw_mask at (0, 0), but over a fixed background: every pixel under the mask is rewritten.
void draw_mask_on(const Canvas& canvas, const MaskView& mask, std::uint32_t colour, std::uint32_t background);
// Mask bytes become opaque greys.
void copy_mask_grey(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y);
// Draws colour through the whole mask with its top-left at device pixel
// (x, y) of the canvas; the mask must be drawn at the canvas's zoom.
void draw_mask_at_device(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y,
                         std::uint32_t colour);
// A one-layout-pixel outline with softened corners (each corner's device block).
void draw_frame(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

} // namespace qor
