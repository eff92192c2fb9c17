#pragma once

#include <cstdint>
#include <string_view>

#include "widgets/dropdowns/dropdown_widget_base.h"

namespace Morvane {

// A dropdown that shows the selected item's text, or an override text in
// its place (a preset's own label, say) until the next selection.
class DropdownWidget : public DropdownWidgetBase {
public:
    DropdownWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::uint32_t id, const qor::BitmapFont& font, qor::MaskView arrow, bool spin_arrows = false,
                   bool framed = true);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    // Also drops the override text.
    void select(std::int32_t index) override;

    void set_override_text(std::string_view text);
    bool text_fits() const override;
    const std::string& override_text() const { return override_text_.str(); }

private:
    DisplayText override_text_;
};

} // namespace Morvane
