#include "widgets/switches/switch_control.h"

#include <algorithm>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace Morvane {

SwitchControl::SwitchControl(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, std::uint32_t id, qor::MaskView label_strip,
                             std::int32_t position_count)
    : Control(editor, x, y, width, height), id_(id), label_strip_(label_strip), position_count_(position_count) {}

void SwitchControl::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t n = position_count_;
    if (n <= 0) return;
    const std::int32_t strip_width = qor::layout_width(label_strip_);
    const std::int32_t strip_height = qor::layout_height(label_strip_), label_height = strip_height / n;
    const std::int32_t x = (width() - strip_width) / 2;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t y = (height() - strip_height) / (2 * n) + i * height() / n;
        qor::draw_mask(canvas, label_strip_, 0, i * strip_height / n, x, y, strip_width, label_height,
                       i == selected_ ? palette::kSwitchOn : palette::kSwitchOff);
    }
}

void SwitchControl::on_mouse_down(std::int32_t, std::int32_t y, qor::MouseFlags) {
    // Keeps the division from a zero height and the clamp from an upper bound below 0.
    if (position_count_ <= 0 || height() <= 0) return;
    // The bottom edge row counts as the last position, as it hits the switch.
    const std::int32_t position = std::clamp(y * position_count_ / height(), 0, position_count_ - 1);
    if (position == selected_) return;
    selected_ = position;
    invalidate();
    editor.control_changed(id_);
}

// The index is not checked; one outside the range leaves every label in the off colour.
void SwitchControl::set_selected(std::int32_t position) {
    if (position == selected_) return;
    selected_ = position;
    invalidate();
}

} // namespace Morvane
