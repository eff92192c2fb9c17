#pragma once

#include <cstdint>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "widgets/common/display_text.h"

namespace Morvane {

// One line of text in the editor's font, aligned inside the label's width.
class LabelWidget : public qor::Control {
public:
    enum class Alignment : std::uint8_t { left, centre, right };

    // The font belongs to the editor and outlives the label.
    LabelWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                const qor::BitmapFont& font, std::uint32_t colour, Alignment alignment, std::string_view text = {});

    void draw(qor::Canvas canvas, qor::Rect clip) override;

    // Repaints only when the text differs from the one shown.
    void set_text(std::string_view text);
    const std::string& text() const { return text_.str(); }
    std::int32_t x_offset() const { return x_offset_; }

private:
    const qor::BitmapFont& font_;
    std::uint32_t colour_;
    Alignment alignment_;
    std::int32_t x_offset_ = 0;
    DisplayText text_;
};

} // namespace Morvane
