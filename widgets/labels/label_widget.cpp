/*
 * Keeps one line of text with its horizontal offset, worked out when the text changes so that
 * drawing only has to use it.
 */
#include "widgets/labels/label_widget.h"

#include <string>

namespace Morvane {

LabelWidget::LabelWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const qor::BitmapFont& font, std::uint32_t colour, Alignment alignment,
                         std::string_view text)
    : Control(editor, x, y, width, height), font_(font), colour_(colour), alignment_(alignment) {
    set_text(text);
}

void LabelWidget::draw(qor::Canvas canvas, qor::Rect) {
    text_.draw(canvas, font_, x_offset_, 0, colour_);
}

void LabelWidget::set_text(std::string_view text) {
    if (text_ == text) return;
    text_ = DisplayText(std::string(text));
    invalidate();
    // Measured after the new text is stored. An extent of 0 to 41 in a width of 100 gives 29
    // centred and 59 right; text wider than the label gives a negative offset.
    const qor::TextExtent e = text_.extent(font_);
    switch (alignment_) {
    case Alignment::left: x_offset_ = 0; break;
    case Alignment::centre: x_offset_ = (width() + e.left - e.right) / 2; break;   // truncates toward zero
    case Alignment::right: x_offset_ = width() + e.left - e.right; break;
    }
}

} // namespace Morvane
