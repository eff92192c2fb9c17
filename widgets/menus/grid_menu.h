#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/display_text.h"

namespace Morvane {

// A list of choices laid out in columns of fixed cells, filled column by
// column, for the editor's popup panels. As many rows and columns as the
// size holds; items beyond them are not shown.
class GridMenu : public qor::Control {
public:
    static constexpr std::int32_t kCellWidth = 160;
    static constexpr std::int32_t kCellHeight = 20;

    // The font belongs to the editor and outlives the menu.
    GridMenu(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::uint32_t id, const qor::BitmapFont& font);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    // Replaces the items; nothing is selected afterwards.
    void set_items(const std::vector<std::string>& items);
    std::size_t item_count() const { return items_.size(); }
    std::int32_t selected() const { return selected_; }
    // Shows a choice the user did not make: no notification.
    void set_selected(std::int32_t index);

    Callback double_click_callback;

private:
    qor::Rect cell_rect(std::int32_t index) const;
    void invalidate_cell(std::int32_t index);

    std::uint32_t id_;
    const qor::BitmapFont& font_;
    std::vector<DisplayText> items_;
    std::int32_t selected_ = -1;
    std::int32_t rows_;
    std::int32_t columns_;
};

} // namespace Morvane
