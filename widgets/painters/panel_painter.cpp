#include "widgets/painters/panel_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"
#include "widgets/common/palette.h"

namespace Morvane {

void PanelPainter::operator()(qor::Canvas canvas, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x,
                              std::int32_t dst_y, std::int32_t w, std::int32_t h) const {
    // Work in a view of just the requested block, so every primitive clips to it.
    const qor::Rect block = qor::intersected({dst_x, dst_y, dst_x + w, dst_y + h},
                                             {0, 0, qor::layout_width(canvas), qor::layout_height(canvas)});
    if (block.empty()) return;
    const qor::Canvas view = qor::view_part(canvas, block);
    const std::int32_t x0 = dst_x - src_x - block.left, y0 = dst_y - src_y - block.top;
    const std::int32_t x1 = x0 + width, y1 = y0 + height;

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
    const Corner corners[] = {
        {0, 0, x0, y0},
        {kCorner, 0, x1 - kCorner, y0},
        {0, kCorner, x0, y1 - kCorner},
        {kCorner, kCorner, x1 - kCorner, y1 - kCorner},
    };
    for (const Corner& c : corners)
        qor::draw_mask(view, corner_mask, c.quadrant_x, c.quadrant_y, c.x, c.y, kCorner, kCorner, palette::kPanelBorder);
}

qor::MaskView PanelPainter::round_corners(qor::Scale scale) {
    // Every zoom's mask at once, on first use. Each quadrant is its own
    // device block of the mask (as a block drawn from it is cut), its ring
    // centred on the block's inner corner; distances are in layout pixels
    // and the edges soften over one device pixel.
    static const std::array<std::vector<std::uint8_t>, qor::kScalePercents.size()> masks = [] {
        std::array<std::vector<std::uint8_t>, qor::kScalePercents.size()> all;
        for (std::size_t k = 0; k < all.size(); ++k) {
            const qor::Scale s = *qor::Scale::exactly(qor::kScalePercents[k]);
            const auto f = static_cast<float>(s.factor());
            const std::int32_t first = s.to_device(kCorner), side = s.to_device(2 * kCorner);
            const auto distance = [&](std::int32_t i) {
                return i < first ? (static_cast<float>(first) - (i + 0.5f)) / f
                                 : ((i - first) + 0.5f) / f;
            };
            constexpr float c = kCorner;
            std::vector<std::uint8_t>& m = all[k];
            m.resize(static_cast<std::size_t>(side * side));
            for (std::int32_t y = 0; y < side; ++y)
                for (std::int32_t x = 0; x < side; ++x) {
                    const float r = std::hypot(distance(x), distance(y));
                    const float cover = std::clamp(std::min(r - (c - kBorder), c - r) * f + 0.5f, 0.0f, 1.0f);
                    m[static_cast<std::size_t>(y * side + x)] = static_cast<std::uint8_t>(255.0f * cover + 0.5f);
                }
        }
        return all;
    }();
    for (std::size_t k = 0; k < masks.size(); ++k) {
        if (qor::kScalePercents[k] != scale.percent()) continue;
        const std::int32_t side = scale.to_device(2 * kCorner);
        return {masks[k].data(), side, side, side, scale, {}};
    }
    return {};
}

} // namespace Morvane
