#include "widgets/menus/grid_menu.h"

#include <algorithm>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace Morvane {

namespace {

constexpr std::int32_t kTextX = 4, kTextY = 2;   // text position inside a cell

bool overlaps(const qor::Rect& a, const qor::Rect& b) {
    return a.right > b.left && a.bottom > b.top && b.right > a.left && b.bottom > a.top;
}

} // namespace

GridMenu::GridMenu(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::uint32_t id, const qor::BitmapFont& font)
    : Control(editor, x, y, width, height), id_(id), font_(font), rows_(std::max(height / kCellHeight, 0)),
      columns_(std::max(width / kCellWidth, 0)) {}

qor::Rect GridMenu::cell_rect(std::int32_t index) const {
    const std::int32_t left = index / rows_ * kCellWidth, top = index % rows_ * kCellHeight;
    return {left, top, left + kCellWidth, top + kCellHeight};
}

void GridMenu::draw(qor::Canvas canvas, qor::Rect clip) {
    clip = qor::intersected(clip, {0, 0, canvas.width, canvas.height});
    qor::fill_rect(canvas, clip, palette::kWell);
    if (rows_ == 0) return;
    const std::int32_t shown = static_cast<std::int32_t>(std::min<std::size_t>(items_.size(), rows_ * columns_));
    for (std::int32_t i = 0; i < shown; ++i) {
        const qor::Rect cell = cell_rect(i);
        if (!overlaps(cell, clip)) continue;
        std::uint32_t text_colour = palette::kText;
        if (i == selected_) {
            qor::fill_rect(canvas, cell, palette::kMenuSelected);
            text_colour = palette::kWell;
        }
        items_[static_cast<std::size_t>(i)].draw(canvas, font_, cell.left + kTextX, cell.top + kTextY, text_colour);
    }
}

void GridMenu::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags) {
    if (rows_ == 0 || columns_ == 0) return;
    // Clamped: the right and bottom edge pixels hit the menu too, and belong
    // to the last column and row rather than to the next column's first item.
    const std::int32_t column = std::clamp(x / kCellWidth, 0, columns_ - 1);
    const std::int32_t row = std::clamp(y / kCellHeight, 0, rows_ - 1);
    const std::int32_t index = rows_ * column + row;
    // An empty cell past the last item picks nothing, and keeps the selection.
    if (index >= static_cast<std::int32_t>(items_.size()) || index == selected_) return;
    const std::int32_t old = selected_;
    selected_ = index;
    invalidate_cell(old);
    invalidate_cell(index);
    editor.control_changed(id_);
}

void GridMenu::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags) {
    if (double_click_callback) double_click_callback();
}

void GridMenu::set_items(const std::vector<std::string>& items) {
    selected_ = -1;
    items_ = std::vector<DisplayText>(items.begin(), items.end());
    invalidate();
}

void GridMenu::set_selected(std::int32_t index) {
    if (index == selected_) return;
    const std::int32_t old = selected_;
    selected_ = index;
    invalidate_cell(old);
    invalidate_cell(index);
}

void GridMenu::invalidate_cell(std::int32_t index) {
    if (index < 0 || rows_ == 0) return;
    const qor::Rect cell = cell_rect(index);
    invalidate_rect(cell.left, cell.top, cell.width(), cell.height());
}

} // namespace Morvane
