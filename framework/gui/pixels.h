#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"

// Pixel primitives for 0xAARRGGBB canvases. Every primitive clips to the
// canvas and never reads outside its source; all write alpha 0xFF.
namespace qor {

inline constexpr std::uint32_t kFrameColour = 0xFFF1EADD;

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
// A one-pixel outline with softened corners.
void draw_frame(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

} // namespace qor
