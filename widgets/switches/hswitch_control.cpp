/*
 * Paints a row of cells and maps presses back to them, both using cell_width_ + gap_ as the
 * distance between cell starts.
 */
#include "widgets/switches/hswitch_control.h"

#include <algorithm>

#include "framework/gui/editor.h"

namespace Morvane {

void HSwitchControl::draw(qor::Canvas canvas, qor::Rect) {
    for (std::int32_t i = 0; i < cell_count_; ++i) {
        // The comparison indexes the pair, 0 for off and 1 for on.
        const StripPainter& painter = painters_[i == selected_];
        if (painter) painter(canvas, i * cell_width_, 0, i * (cell_width_ + gap_), 0, cell_width_, height());
    }
}

// Adding half the gap splits it between neighbours: with width 20 and gap 4, x = 21 gives cell 0
// and x = 22 gives cell 1.
void HSwitchControl::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags) {
    if (cell_count_ <= 0 || cell_width_ + gap_ <= 0) return;
    // Clamped: the right edge column hits the switch too.
    const std::int32_t cell = std::clamp((x + gap_ / 2) / (cell_width_ + gap_), 0, cell_count_ - 1);
    if (cell == selected_) return;
    selected_ = cell;
    invalidate();
    editor.control_changed(id_);
}

void HSwitchControl::set_selected(std::int32_t cell) {
    if (cell == selected_) return;
    selected_ = cell;
    invalidate();
}

} // namespace Morvane
