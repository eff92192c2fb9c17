/*
 * Draws the selected item as one frame cut from a vertical strip, over the face painted by the
 * base class. The frame height is not stored but worked out at each draw from the strip's height
 * and the current item count, so the strip has to match the items in number and order.
 */
#include "widgets/dropdowns/image_dropdown_widget.h"

#include <algorithm>

#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"
#include "widgets/common/palette.h"

namespace Morvane {

namespace {

constexpr std::int32_t kImageX = 6;

} // namespace

ImageDropdownWidget::ImageDropdownWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::uint32_t id, const qor::BitmapFont& font,
                                         qor::MaskView arrow, qor::MaskView item_strip, bool spin_arrows, bool framed)
    : DropdownWidgetBase(editor, x, y, width, height, id, font, arrow, spin_arrows, framed), item_strip_(item_strip) {}

void ImageDropdownWidget::draw(qor::Canvas canvas, qor::Rect clip) {
    DropdownWidgetBase::draw(canvas, clip);
    if (!selected_item()) return;   // also guards the division: there are items
    // A strip 80 high with 5 items has frames of 16, so item 2 starts at row 32.
    const std::int32_t frame_height = qor::layout_height(item_strip_) / static_cast<std::int32_t>(item_count());
    qor::draw_mask(canvas, item_strip_, 0, selected() * frame_height, kImageX, (height() - frame_height) / 2,
                   std::min(qor::layout_width(item_strip_), width() - kImageX), frame_height,
                   hover_zone() == kBody ? palette::kWhite : palette::kText);
}

} // namespace Morvane
