#pragma once

#include <cstdint>

#include "framework/gui/control.h"

namespace Morvane {

// A grid of n icon cells, three to a row, filled row by row; the selected
// cell is lit. Its size is the grid's.
class GridSwitch : public qor::Control {
public:
    static constexpr std::int32_t kCellWidth = 120;
    static constexpr std::int32_t kCellHeight = 63;
    static constexpr std::int32_t kColumns = 3;

    // One icon per cell, stacked vertically in the strip.
    GridSwitch(qor::Editor& editor, std::int32_t x, std::int32_t y, std::uint32_t id, std::int32_t cell_count,
               qor::MaskView icon_strip);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    std::int32_t selected() const { return selected_; }
    // Shows a cell the user did not pick: no notification.
    void set_selected(std::int32_t cell);

private:
    qor::Rect cell_rect(std::int32_t cell) const;

    std::uint32_t id_;
    std::int32_t cell_count_;
    qor::MaskView icon_strip_;
    std::int32_t selected_ = 0;
};

} // namespace Morvane
