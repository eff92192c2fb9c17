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
// size holds are shown at a time; a longer list scrolls with the wheel, by
// one row when it has a single column and by one column otherwise, and a
// thin bar along its edge shows which part is in view.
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
    // Notches away from the user scroll toward the first item.
    void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps) override;

    // Replaces the items; nothing is selected afterwards and the list shows its start.
    void set_items(const std::vector<std::string>& items);
    std::size_t item_count() const { return items_.size(); }
    const std::string& item(std::size_t index) const { return items_[index].str(); }
    std::int32_t selected() const { return selected_; }
    // Shows a choice the user did not make, scrolled into view: no notification.
    void set_selected(std::int32_t index);

    // The first line in view (a row of a one-column list, else a column) and
    // the last line the list can start with.
    std::int32_t scroll() const { return scroll_; }
    std::int32_t max_scroll() const;
    // Clamped to 0 .. max_scroll(); repaints when the view moves.
    void set_scroll(std::int32_t line);
    // The item shown at a local point, or -1 for none.
    std::int32_t item_at(std::int32_t x, std::int32_t y) const;

    Callback double_click_callback;

private:
    // Items per line and lines in view: rows of one item in a one-column
    // list, columns of `rows_` items otherwise.
    std::int32_t line_items() const { return columns_ == 1 ? 1 : rows_; }
    std::int32_t lines_shown() const { return columns_ == 1 ? rows_ : columns_; }
    std::int32_t first_shown() const { return scroll_ * line_items(); }
    // The cell of an item in view, local; empty when it is out of view.
    qor::Rect cell_rect(std::int32_t index) const;
    void invalidate_cell(std::int32_t index);
    void draw_scroll_bar(const qor::Canvas& canvas, const qor::Rect& clip) const;

    std::uint32_t id_;
    const qor::BitmapFont& font_;
    std::vector<DisplayText> items_;
    std::int32_t selected_ = -1;
    std::int32_t rows_;
    std::int32_t columns_;
    std::int32_t scroll_ = 0;
};

} // namespace Morvane
