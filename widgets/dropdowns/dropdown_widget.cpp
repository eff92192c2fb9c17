/*
 * Draws a dropdown's label over the face its base class paints. The label is the override text
 * while that is not empty and the selected item otherwise, and drawing and the fit test make the
 * same choice. The base asks that fit test whether its arrows show, and the answer in turn decides
 * where the label starts and ends.
 */
#include "widgets/dropdowns/dropdown_widget.h"
#include "framework/gui/view_parts.h"

#include <algorithm>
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
    // Text stops short of the arrows, or of the frame while they are hidden.
    // A long text alone in the body starts nearer the frame.
    const bool alone = !arrows_shown();
    const std::int32_t limit = alone ? width() - 2 : text_limit();
    // Centred, but with the start held to 2 ... 8: in a widget 100 wide, a text 90 wide starts at
    // 5, and one 120 wide starts at 2 and is cut at 98.
    const std::int32_t x = alone ? std::clamp((width() - text->extent(font()).right) / 2, 2, kTextX) : kTextX;
    const qor::Canvas body =
        qor::view_part(canvas, {0, 0, std::clamp(limit, 0, qor::layout_width(canvas)), qor::layout_height(canvas)});
    text->draw(body, font(), x, (height() - kLineHeight) / 2,
               hover_zone() == kBody ? palette::kWhite : palette::kText);
}

bool DropdownWidget::text_fits() const {
    const DisplayText* text = override_text_.empty() ? selected_item() : &override_text_;
    return !text || kTextX + text->extent(font()).right <= text_limit();
}

void DropdownWidget::select(std::int32_t index) {
    // Comes before the base's early return, so choosing the item already selected still brings its
    // own text back.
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
