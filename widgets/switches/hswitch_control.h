#pragma once

#include <cstdint>
#include <utility>

#include "framework/gui/control.h"
#include "widgets/painters/painter_types.h"

namespace Morvane {

// A horizontal row of n cells with gaps between them; each cell is painted
// from its column of an "off" or an "on" strip. A press picks the nearest
// cell (a press in a gap goes to the cell it is closer to).
class HSwitchControl : public qor::Control {
public:
    // The width is the row's: n cells and n - 1 gaps.
    template <class OffPainter, class OnPainter>
    HSwitchControl(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t height, std::uint32_t id,
                   std::int32_t cell_width, std::int32_t cell_count, std::int32_t gap, OffPainter&& off,
                   OnPainter&& on)
        : Control(editor, x, y, cell_count * cell_width + (cell_count - 1) * gap, height), id_(id),
          cell_width_(cell_width), painters_{std::forward<OffPainter>(off), std::forward<OnPainter>(on)},
          cell_count_(cell_count), gap_(gap) {}

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    std::int32_t selected() const { return selected_; }
    // Shows a cell the user did not pick: no notification.
    void set_selected(std::int32_t cell);

private:
    std::uint32_t id_;
    std::int32_t cell_width_;
    StripPainter painters_[2];   // off, on
    std::int32_t cell_count_;
    std::int32_t gap_;
    std::int32_t selected_ = 0;
};

} // namespace Morvane
