/*
 * Draws a bordered panel with rounded corners from primitives, yet answers block requests as if it
 * were a stored picture. The source position says which part of the panel is wanted, and
 * everything outside the block is clipped away.
 */
#include "widgets/painters/panel_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace Morvane {

void PanelPainter::operator()(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x,
                              std::int32_t dst_y, std::int32_t w, std::int32_t h) const {
    // Work in a view of just the requested block, so every primitive clips to it.
    const qor::Rect block = qor::intersected({dst_x, dst_y, dst_x + w, dst_y + h}, {0, 0, canvas.width, canvas.height});
    if (block.empty()) return;
    const qor::Canvas view{canvas.row(block.top) + block.left, block.width(), block.height(), canvas.stride};
    // The panel's origin seen from the view, negative when the block starts inside the panel:
    // source x 10 drawn at 50 puts the left edge at -10.
    const std::int32_t x0 = dst_x - src_x - block.left, y0 = dst_y - src_y - block.top;
    const std::int32_t x1 = x0 + width, y1 = y0 + height;

    // The fill reaches into the corner squares, so it must come before the corner masks.
    qor::fill_rect(view, {x0 + kBorder, y0 + kBorder, x1 - kBorder, y1 - kBorder}, palette::kPanelRaised);
    const qor::Rect bands[] = {
        {x0 + kCorner, y0, x1 - kCorner, y0 + kBorder},             // top
        {x0 + kCorner, y1 - kBorder, x1 - kCorner, y1},             // bottom
        {x0, y0 + kCorner, x0 + kBorder, y1 - kCorner},             // left
        {x1 - kBorder, y0 + kCorner, x1, y1 - kCorner},             // right
    };
    for (const qor::Rect& band : bands) qor::fill_rect(view, band, palette::kPanelBorder);
    struct Corner {
        std::int32_t quadrant_x, quadrant_y, x, y;
    };
    // Each corner takes its own quadrant of the mask, which holds a whole ring.
    const Corner corners[] = {
        {0, 0, x0, y0},
        {kCorner, 0, x1 - kCorner, y0},
        {0, kCorner, x0, y1 - kCorner},
        {kCorner, kCorner, x1 - kCorner, y1 - kCorner},
    };
    for (const Corner& c : corners)
        qor::draw_mask(view, corner_mask, c.quadrant_x, c.quadrant_y, c.x, c.y, kCorner, kCorner, palette::kPanelBorder);
}

// The ring is computed on the first call and kept in static storage, so the returned view stays
// valid.
qor::MaskView PanelPainter::round_corners() {
    static const std::array<std::uint8_t, 4 * kCorner * kCorner> corners = [] {
        std::array<std::uint8_t, 4 * kCorner * kCorner> m{};
        constexpr float c = kCorner;
        for (int y = 0; y < 2 * kCorner; ++y)
            for (int x = 0; x < 2 * kCorner; ++x) {
                const float dx = x < kCorner ? c - (x + 0.5f) : (x + 0.5f) - c;
                const float dy = y < kCorner ? c - (y + 0.5f) : (y + 0.5f) - c;
                const float r = std::hypot(dx, dy);
                // Coverage follows the distance from the pixel's centre to the nearer edge of the
                // ring, with a ramp one pixel wide. A centre exactly on the outer radius gets 0.5,
                // stored as 128.
                const float cover = std::clamp(std::min(r - (c - kBorder), c - r) + 0.5f, 0.0f, 1.0f);
                m[static_cast<std::size_t>(y * 2 * kCorner + x)] = static_cast<std::uint8_t>(255.0f * cover + 0.5f);
            }
        return m;
    }();
    return {corners.data(), 2 * kCorner, 2 * kCorner, 2 * kCorner};
}

} // namespace Morvane
