#include "widgets/switches/grid_switch.h"

#include <algorithm>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace Morvane {

namespace {

qor::Size grid_size(std::int32_t cell_count) {
    if (cell_count <= 0) return {};
    const std::int32_t columns = std::min(cell_count, GridSwitch::kColumns);
    // Rounds up so a partly filled row gets its full height: 7 cells give (7 + 2) / 3 = 3 rows.
    const std::int32_t rows = (cell_count + GridSwitch::kColumns - 1) / GridSwitch::kColumns;
    return {columns * GridSwitch::kCellWidth, rows * GridSwitch::kCellHeight};
}

} // namespace

GridSwitch::GridSwitch(qor::Editor& editor, std::int32_t x, std::int32_t y, std::uint32_t id,
                       std::int32_t cell_count, qor::MaskView icon_strip)
    : Control(editor, x, y, grid_size(cell_count).width, grid_size(cell_count).height), id_(id),
      cell_count_(cell_count), icon_strip_(icon_strip) {}

qor::Rect GridSwitch::cell_rect(std::int32_t cell) const {
    // Cell 4 is in column 1 and row 1, so its corner is at 120, 63.
    const std::int32_t left = cell % kColumns * kCellWidth, top = cell / kColumns * kCellHeight;
    return {left, top, left + kCellWidth, top + kCellHeight};
}

void GridSwitch::draw(qor::Canvas canvas, qor::Rect) {
    if (cell_count_ <= 0) return;
    if (selected_ >= 0 && selected_ < cell_count_) qor::fill_rect(canvas, cell_rect(selected_), palette::kSelection);
    const std::int32_t icon_width = qor::layout_width(icon_strip_);
    const std::int32_t icon_height = qor::layout_height(icon_strip_) / cell_count_;
    for (std::int32_t i = 0; i < cell_count_; ++i) {
        const qor::Rect cell = cell_rect(i);
        qor::draw_mask(canvas, icon_strip_, 0, i * icon_height, (kCellWidth - icon_width) / 2 + cell.left,
                       (kCellHeight - icon_height) / 2 + cell.top, icon_width, icon_height,
                       palette::kTextWarm);
    }
}

void GridSwitch::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags) {
    // The right edge column belongs to the last column, not to the next row.
    const std::int32_t cell = std::min(x / kCellWidth, kColumns - 1) + y / kCellHeight * kColumns;
    // Blank places in a short last row are rejected here: with 7 cells, the spot beside the last
    // one computes to 7.
    if (cell < 0 || cell >= cell_count_ || cell == selected_) return;
    selected_ = cell;
    invalidate();
    editor.control_changed(id_);
}

void GridSwitch::set_selected(std::int32_t cell) {
    if (cell == selected_) return;
    selected_ = cell;
    invalidate();
}

} // namespace Morvane
