#include "framework/gui/pixels.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor {

namespace {

// The part of a w x h block at (x, y) inside a canvas, with the offset the
// clipping moved its top-left corner by.
struct Clipped {
    std::int32_t x0, y0, x1, y1;   // canvas coordinates, exclusive ends
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Clipped clip(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, canvas.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, canvas.height);
    return {std::max(x, 0), std::max(y, 0), static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
}

// A w x h block of a source (at src_x, src_y) placed at (dst_x, dst_y),
// clipped to the source and the canvas: canvas columns x0..x1, rows y0..y1,
// and the source position of the canvas origin.
struct Placement : Clipped {
    std::int32_t source_dx, source_dy;   // source coordinate = canvas coordinate + d
};

Placement place(const Canvas& canvas, std::int32_t source_width, std::int32_t source_height, std::int32_t src_x,
                std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h) {
    if (src_x < 0) { dst_x -= src_x; w += src_x; src_x = 0; }
    if (src_y < 0) { dst_y -= src_y; h += src_y; src_y = 0; }
    w = std::min(w, source_width - src_x);
    h = std::min(h, source_height - src_y);
    if (w <= 0 || h <= 0) return {{0, 0, 0, 0}, 0, 0};
    return {clip(canvas, dst_x, dst_y, w, h), src_x - dst_x, src_y - dst_y};
}

// Panels and wells are large: four pixels per store where the processor has
// them (the compiler leaves this loop scalar at the usual optimisation level).
void fill_row(std::uint32_t* p, std::int32_t count, std::uint32_t colour) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
#endif
    for (; i < count; ++i) p[i] = colour;
}

// Runs op(pixel, mask byte) over the mask's w x h block at (src_x, src_y)
// placed at (dst_x, dst_y). With skip_clear, runs of eight clear mask bytes
// (most of an icon) are passed over without touching the pixels.
template <bool SkipClear = false, class Op>
void for_each_masked(const Canvas& canvas, const MaskView& mask, std::int32_t src_x, std::int32_t src_y,
                     std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h, Op op) {
    const Placement c = place(canvas, mask.width, mask.height, src_x, src_y, dst_x, dst_y, w, h);
    if (c.empty()) return;
    const std::int32_t n = c.x1 - c.x0;
    for (std::int32_t y = c.y0; y < c.y1; ++y) {
        const std::uint8_t* m = mask.row(y + c.source_dy) + c.x0 + c.source_dx;
        std::uint32_t* p = canvas.row(y) + c.x0;
        std::int32_t x = 0;
        if constexpr (SkipClear) {
            while (x + 8 <= n) {
                std::uint64_t eight;
                std::memcpy(&eight, m + x, sizeof eight);
                if (eight == 0) {
                    x += 8;
                    continue;
                }
                for (const std::int32_t end = x + 8; x < end; ++x) op(p[x], m[x]);
            }
        }
        for (; x < n; ++x) op(p[x], m[x]);
    }
}

// A source drawn at another zoom than the canvas's is a programming error.
bool same_zoom(Scale source, Scale canvas) {
    assert(source == canvas && "a source must be drawn at the zoom of the canvas it is drawn into");
    return source == canvas;
}

// A layout block of a source view (w x h at src_x, src_y) and where it goes
// on the canvas (at dst_x, dst_y), both in device pixels; of two sizes that
// rounding made differ, the smaller.
struct DeviceBlock {
    std::int32_t src_x, src_y, dst_x, dst_y, w, h;
};

DeviceBlock device_block(Scale scale, Point source_origin, const Canvas& canvas, std::int32_t src_x,
                         std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h) {
    if (scale.percent() == 100) return {src_x, src_y, dst_x, dst_y, w, h};
    const std::int64_t sx1 = std::int64_t{src_x} + w, sy1 = std::int64_t{src_y} + h;
    const std::int64_t dx1 = std::int64_t{dst_x} + w, dy1 = std::int64_t{dst_y} + h;
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    DeviceBlock b{device_edge(scale, source_origin.x, src_x), device_edge(scale, source_origin.y, src_y),
                  device_x(canvas, dst_x), device_y(canvas, dst_y), 0, 0};
    b.w = std::min(device_edge(scale, source_origin.x, clamp32(sx1)) - b.src_x, device_x(canvas, clamp32(dx1)) - b.dst_x);
    b.h = std::min(device_edge(scale, source_origin.y, clamp32(sy1)) - b.src_y, device_y(canvas, clamp32(dy1)) - b.dst_y);
    return b;
}

void fill_device(const Canvas& canvas, const Rect& rect, std::uint32_t colour) {
    const Clipped c = clip(canvas, rect.left, rect.top, rect.width(), rect.height());
    if (c.empty()) return;
    for (std::int32_t y = c.y0; y < c.y1; ++y) fill_row(canvas.row(y) + c.x0, c.x1 - c.x0, colour);
}

void copy_device(const Canvas& source, const Canvas& canvas, const DeviceBlock& b) {
    const Placement c = place(canvas, source.width, source.height, b.src_x, b.src_y, b.dst_x, b.dst_y, b.w, b.h);
    if (c.empty()) return;
    for (std::int32_t y = c.y0; y < c.y1; ++y)
        std::memcpy(canvas.row(y) + c.x0, source.row(y + c.source_dy) + c.x0 + c.source_dx,
                    sizeof(std::uint32_t) * static_cast<std::size_t>(c.x1 - c.x0));
}

void draw_mask_device(const Canvas& canvas, const MaskView& mask, const DeviceBlock& b, std::uint32_t colour) {
    for_each_masked<true>(canvas, mask, b.src_x, b.src_y, b.dst_x, b.dst_y, b.w, b.h,
                          [colour](std::uint32_t& p, std::uint8_t m) { p = apply_mask(p, colour, m); });
}

// The whole mask with its top-left at device (x, y).
DeviceBlock whole(const MaskView& mask, std::int32_t x, std::int32_t y) { return {0, 0, x, y, mask.width, mask.height}; }

} // namespace

void fill_rect(const Canvas& canvas, const Rect& rect, std::uint32_t colour) {
    fill_device(canvas, canvas.scale.percent() == 100 ? rect : device_rect(canvas, rect), colour);
}

void fill_device_rect(const Canvas& canvas, const Rect& device, std::uint32_t colour) {
    fill_device(canvas, device, colour);
}

void copy_image(const Canvas& source, std::int32_t src_x, std::int32_t src_y, const Canvas& canvas,
                std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h) {
    if (!same_zoom(source.scale, canvas.scale)) return;
    copy_device(source, canvas, device_block(canvas.scale, source.origin, canvas, src_x, src_y, dst_x, dst_y, w, h));
}

void copy_image(const Canvas& source, const Canvas& canvas, std::int32_t x, std::int32_t y) {
    if (!same_zoom(source.scale, canvas.scale)) return;
    copy_device(source, canvas, {0, 0, device_x(canvas, x), device_y(canvas, y), source.width, source.height});
}

void draw_mask(const Canvas& canvas, const MaskView& mask, std::int32_t src_x, std::int32_t src_y,
               std::int32_t dst_x, std::int32_t dst_y, std::int32_t w, std::int32_t h, std::uint32_t colour) {
    if (!same_zoom(mask.scale, canvas.scale)) return;
    draw_mask_device(canvas, mask, device_block(canvas.scale, mask.origin, canvas, src_x, src_y, dst_x, dst_y, w, h),
                     colour);
}

void draw_mask(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    if (!same_zoom(mask.scale, canvas.scale)) return;
    draw_mask_device(canvas, mask, whole(mask, device_x(canvas, x), device_y(canvas, y)), colour);
}

void draw_mask_at_device(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y,
                         std::uint32_t colour) {
    if (!same_zoom(mask.scale, canvas.scale)) return;
    draw_mask_device(canvas, mask, whole(mask, x, y), colour);
}

void draw_mask_on(const Canvas& canvas, const MaskView& mask, std::uint32_t colour, std::uint32_t background) {
    if (!same_zoom(mask.scale, canvas.scale)) return;
    for_each_masked(canvas, mask, 0, 0, 0, 0, mask.width, mask.height,
                    [=](std::uint32_t& p, std::uint8_t m) { p = apply_mask(background, colour, m); });
}

void copy_mask_grey(const Canvas& canvas, const MaskView& mask, std::int32_t x, std::int32_t y) {
    if (!same_zoom(mask.scale, canvas.scale)) return;
    for_each_masked(canvas, mask, 0, 0, device_x(canvas, x), device_y(canvas, y), mask.width, mask.height,
                    [](std::uint32_t& p, std::uint8_t m) { p = 0xFF000000u | m * 0x010101u; });
}

void draw_frame(const Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    if (w <= 0 || h <= 0) return;
    const Point corner_at{device_x(canvas, x), device_y(canvas, y)};
    const bool have_corner =
        corner_at.x >= 0 && corner_at.y >= 0 && corner_at.x < canvas.width && corner_at.y < canvas.height;
    const std::uint32_t under = have_corner ? canvas.row(corner_at.y)[corner_at.x] : 0;
    fill_rect(canvas, {x, y, x + w, y + 1}, kFrameColour);
    fill_rect(canvas, {x, y + h - 1, x + w, y + h}, kFrameColour);
    fill_rect(canvas, {x, y + 1, x + 1, y + h - 1}, kFrameColour);
    fill_rect(canvas, {x + w - 1, y + 1, x + w, y + h - 1}, kFrameColour);
    // Soften the corners against what lay under the top-left one.
    const std::uint32_t corner = blend_mask(under, kFrameColour, 192);
    for (auto [cx, cy] : {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}})
        fill_rect(canvas, {cx, cy, cx + 1, cy + 1}, corner);
}

} // namespace qor
