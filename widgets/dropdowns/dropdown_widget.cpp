#include "widgets/dropdowns/dropdown_widget.h"

#include <string>

#include "widgets/common/palette.h"

namespace Morvane {

namespace {

constexpr std::int32_t kTextX = 8;
constexpr std::int32_t kLineHeight = 16;   // centres the font's line in the widget

} // namespace

DropdownWidget::DropdownWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::uint32_t id, const qor::BitmapFont& font, qor::MaskView arrow,
                               bool spin_arrows, bool framed)
    : DropdownWidgetBase(editor, x, y, width, height, id, font, arrow, spin_arrows, framed) {}

void DropdownWidget::draw(qor::Canvas canvas, qor::Rect clip) {
    DropdownWidgetBase::draw(canvas, clip);
    const DisplayText* text = override_text_.empty() ? selected_item() : &override_text_;
    if (!text) return;
    text->draw(canvas, font(), kTextX, (height() - kLineHeight) / 2,
               hover_zone() == kBody ? palette::kWhite : palette::kText);
}

void DropdownWidget::select(std::int32_t index) {
    if (!override_text_.empty()) {
        override_text_ = {};
        invalidate();
    }
    DropdownWidgetBase::select(index);
}

void DropdownWidget::set_override_text(std::string_view text) {
    override_text_ = DisplayText(std::string(text));
    invalidate();
}

} // namespace Morvane
