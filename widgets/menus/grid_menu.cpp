/*
 * Lays a list of texts out in fixed cells and handles its painting, scrolling and selection. An
 * item's place follows from its index, the row and column counts fixed at construction, and
 * scroll_, which counts lines rather than pixels or items. cell_rect turns an index into a
 * rectangle and item_at turns a point back into an index; both start from first_shown(), so they
 * must change together. A mouse press goes through item_at to a new selected_, repaints the two
 * cells concerned and then notifies the editor, while set_selected does the same silently and may
 * scroll first.
 */
#include "widgets/menus/grid_menu.h"

#include <algorithm>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/wheel_step.h"

namespace Morvane {

namespace {

constexpr std::int32_t kTextX = 4, kTextY = 2;   // text position inside a cell
constexpr std::int32_t kTextRightMargin = 2;     // a long name stops short of the next column
// The scroll bar: a thin thumb along the right edge (one column) or the bottom edge.
constexpr std::int32_t kBarThickness = 2, kBarInset = 1, kShortestThumb = 8;
constexpr std::uint32_t kBarColour = palette::kArrow;

bool overlaps(const qor::Rect& a, const qor::Rect& b) {
    // Right and bottom edges are exclusive, so rectangles that merely share an edge do not
    // overlap.
    return a.right > b.left && a.bottom > b.top && b.right > a.left && b.bottom > a.top;
}

} // namespace

GridMenu::GridMenu(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::uint32_t id, const qor::BitmapFont& font)
    : Control(editor, x, y, width, height), id_(id), font_(font), rows_(std::max(height / kCellHeight, 0)),
      columns_(std::max(width / kCellWidth, 0)) {}

std::int32_t GridMenu::max_scroll() const {
    if (rows_ == 0 || columns_ == 0) return 0;
    const auto n = static_cast<std::int32_t>(items_.size());
    const std::int32_t lines = (n + line_items() - 1) / line_items();
    return std::max(lines - lines_shown(), 0);
}

void GridMenu::set_scroll(std::int32_t line) {
    line = std::clamp(line, 0, max_scroll());
    if (line == scroll_) return;
    scroll_ = line;
    invalidate();
}

qor::Rect GridMenu::cell_rect(std::int32_t index) const {
    const std::int32_t position = index - first_shown();
    if (rows_ == 0 || position < 0 || position >= rows_ * columns_) return {};
    // Items run down a column first: with 10 rows, position 13 is column 1, row 3, so its cell
    // starts at (160, 60).
    const std::int32_t left = position / rows_ * kCellWidth, top = position % rows_ * kCellHeight;
    return {left, top, left + kCellWidth, top + kCellHeight};
}

std::int32_t GridMenu::item_at(std::int32_t x, std::int32_t y) const {
    if (rows_ == 0 || columns_ == 0) return -1;
    // Clamped: the right and bottom edge pixels hit the menu too, and belong
    // to the last column and row rather than to the next column's first item.
    const std::int32_t column = std::clamp(x / kCellWidth, 0, columns_ - 1);
    const std::int32_t row = std::clamp(y / kCellHeight, 0, rows_ - 1);
    const std::int32_t index = first_shown() + rows_ * column + row;
    // A cell inside the grid can still lie past the end of the list, where there is no item to
    // report.
    return index < static_cast<std::int32_t>(items_.size()) ? index : -1;
}

void GridMenu::draw(qor::Canvas canvas, qor::Rect clip) {
    const std::int32_t canvas_width = qor::layout_width(canvas), canvas_height = qor::layout_height(canvas);
    clip = qor::intersected(clip, {0, 0, canvas_width, canvas_height});
    qor::fill_rect(canvas, clip, palette::kWell);
    if (rows_ == 0 || columns_ == 0 || clip.right <= clip.left || clip.bottom <= clip.top) return;
    // Only the cells the clip meets, whatever the length of the list.
    const std::int32_t first_column = std::max(clip.left / kCellWidth, 0);
    // The clip's right edge is exclusive, hence the - 1: a clip ending at 160 needs column 0
    // alone, as 159 / 160 is 0. The bottom edge works the same way.
    const std::int32_t last_column = std::min((clip.right - 1) / kCellWidth, columns_ - 1);
    const std::int32_t first_row = std::max(clip.top / kCellHeight, 0);
    const std::int32_t last_row = std::min((clip.bottom - 1) / kCellHeight, rows_ - 1);
    const auto n = static_cast<std::int32_t>(items_.size());
    for (std::int32_t column = first_column; column <= last_column; ++column)
        for (std::int32_t row = first_row; row <= last_row; ++row) {
            const std::int32_t i = first_shown() + column * rows_ + row;
            // This leaves just the row loop, but indices grow from column to column, so any later
            // column stops here on its first row too.
            if (i >= n) break;
            const qor::Rect cell = cell_rect(i);
            if (!overlaps(cell, clip)) continue;
            std::uint32_t text_colour = palette::kText;
            if (i == selected_) {
                qor::fill_rect(canvas, cell, palette::kMenuSelected);
                text_colour = palette::kWell;
            }
            // The text is cut at its own cell, so a long name never runs into the next column.
            const std::int32_t right = std::min(cell.right - kTextRightMargin, canvas_width);
            // The view starts at the cell's left edge but at the canvas's top, which is why the
            // text's x below is relative to the cell while its y still includes cell.top.
            const qor::Canvas text_area =
                qor::view_part(canvas, {cell.left, 0, std::max(right, cell.left), canvas_height});
            items_[static_cast<std::size_t>(i)].draw(text_area, font_, kTextX, cell.top + kTextY, text_colour);
        }
    // Drawn last, so that cell fills and text do not cover the bar.
    draw_scroll_bar(canvas, clip);
}

void GridMenu::draw_scroll_bar(const qor::Canvas& canvas, const qor::Rect& clip) const {
    const std::int32_t last = max_scroll();
    if (last == 0) return;
    // max_scroll() is above zero here, so adding the lines in view gives back the full line count.
    const std::int32_t lines = last + lines_shown();
    const bool vertical = columns_ == 1;
    const std::int32_t length = vertical ? height() : width();
    std::int32_t start = scroll_ * length / lines;
    std::int32_t end = std::max((scroll_ + lines_shown()) * length / lines, start + kShortestThumb);
    // The minimum length can push the thumb past the end, so it is moved back whole. With 1000
    // items, 10 rows in one column and a height of 200, scroll 990 gives 198 to 206, which becomes
    // 192 to 200.
    if (end > length) {
        start -= end - length;
        end = length;
    }
    const qor::Rect thumb = vertical ? qor::Rect{width() - kBarInset - kBarThickness, start, width() - kBarInset, end}
                                     : qor::Rect{start, height() - kBarInset - kBarThickness, end, height() - kBarInset};
    qor::fill_rect(canvas, qor::intersected(thumb, clip), kBarColour);
}

void GridMenu::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags) {
    const std::int32_t index = item_at(x, y);
    // An empty cell past the last item picks nothing, and keeps the selection.
    if (index < 0 || index == selected_) return;
    const std::int32_t old = selected_;
    // Stored before the editor is told, so a handler that reads selected() gets the new choice.
    selected_ = index;
    invalidate_cell(old);
    invalidate_cell(index);
    editor.control_changed(id_);
}

void GridMenu::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags) {
    if (double_click_callback) double_click_callback();
}

void GridMenu::on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t steps) {
    set_scroll(gestures::wheel_step(scroll_, -steps, 0, max_scroll()));
}

void GridMenu::set_items(const std::vector<std::string>& items) {
    // Both are reset directly rather than through their setters, since the old indices mean
    // nothing for the new items and the single repaint below covers everything.
    selected_ = -1;
    scroll_ = 0;
    items_.clear();
    items_.reserve(items.size());
    for (const std::string& item : items) items_.emplace_back(item);
    invalidate();
}

void GridMenu::set_selected(std::int32_t index) {
    if (index == selected_) return;
    const std::int32_t old = selected_;
    selected_ = index;
    // An index outside the list, such as -1 to clear the selection, is stored as given but never
    // scrolls.
    if (index >= 0 && index < static_cast<std::int32_t>(items_.size()) && line_items() > 0) {
        // Scrolled just far enough to bring it into view.
        const std::int32_t line = index / line_items();
        const std::int32_t before = scroll_;
        if (line < scroll_) set_scroll(line);
        else if (line >= scroll_ + lines_shown()) set_scroll(line - lines_shown() + 1);
        if (scroll_ != before) return;   // the whole list repaints
    }
    invalidate_cell(old);
    invalidate_cell(index);
}

void GridMenu::invalidate_cell(std::int32_t index) {
    if (index < 0) return;
    const qor::Rect cell = cell_rect(index);
    // An item scrolled out of view has an empty cell and needs no repaint.
    if (cell.right <= cell.left) return;
    invalidate_rect(cell.left, cell.top, cell.width(), cell.height());
}

} // namespace Morvane
