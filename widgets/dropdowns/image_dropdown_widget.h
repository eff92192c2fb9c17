#pragma once

#include <cstdint>

#include "widgets/dropdowns/dropdown_widget_base.h"

namespace Morvane {

// A dropdown that shows the selected item as an image: one frame per item,
// stacked vertically in a strip (the menu still lists the item names).
class ImageDropdownWidget : public DropdownWidgetBase {
public:
    ImageDropdownWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t id, const qor::BitmapFont& font, qor::MaskView arrow, qor::MaskView item_strip,
                        bool spin_arrows = false, bool framed = true);

    void draw(qor::Canvas canvas, qor::Rect clip) override;

private:
    qor::MaskView item_strip_;
};

} // namespace Morvane
