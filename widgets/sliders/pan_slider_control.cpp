/*
 * Turns the pointer's x straight into a whole-pixel position and draws the track with a coloured
 * bar between the centre and that position. Presses, moves and resets go through move_to(), which
 * clamps, repaints and notifies, while set_value() stores without notifying. The modulation range
 * is kept as offsets from the position, so its bar moves along with it. A drop highlight recolours
 * the whole track but leaves the modulation bar drawn.
 */
#include "widgets/sliders/pan_slider_control.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"

namespace Morvane {

namespace {

constexpr std::int32_t kTooltipGap = 4;

// Columns [from, to) of a mask as a mask of their own.
qor::MaskView columns(const qor::MaskView& mask, std::int32_t from, std::int32_t to) {
    return qor::view_part(mask, {from, 0, to, qor::layout_height(mask)});
}

} // namespace

// position_ is declared before track_ and so is initialised first: it has to read the track
// parameter, because range() would use a track_ not yet set.
PanSliderControl::PanSliderControl(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y,
                                   qor::MaskView track)
    : Control(editor, x, y, qor::layout_width(track), qor::layout_height(track) + kModulationGap + kModulationRows),
      id_(id), position_(qor::layout_width(track) / 2), track_(track) {}

double PanSliderControl::value() const {
    return range() > 0 ? static_cast<double>(position_) / range() : 0.0;
}

void PanSliderControl::set_value(double value) {
    position_ = static_cast<std::int32_t>(std::lround(std::clamp(value, 0.0, 1.0) * range()));
    invalidate();
}

// Both ends are signed fractions of the width, relative to the position; they are stored as given
// and clipped in draw().
void PanSliderControl::set_modulation_range(float lo, float hi) {
    lo_ = lo;
    hi_ = hi;
    invalidate();
}

void PanSliderControl::draw(qor::Canvas canvas, qor::Rect) {
    if (drop_.highlighted()) {
        qor::draw_mask(canvas, track_, 0, 0, palette::kSliderHighlight);
    } else {
        const std::int32_t track_width = range();
        const std::int32_t centre = track_width / 2;
        // With a track 100 wide and the position at 30, the centre is 50: columns 30 to 50 are
        // accented and the rest is grey. At the centre a equals b and nothing is accented.
        const std::int32_t a = std::clamp(std::min(centre, position_), 0, track_width);
        const std::int32_t b = std::clamp(std::max(centre, position_), 0, track_width);
        qor::copy_mask_grey(canvas, columns(track_, 0, a), 0, 0);
        qor::draw_mask(canvas, columns(track_, a, b), a, 0, palette::kAccent);
        qor::copy_mask_grey(canvas, columns(track_, b, track_width), b, 0);
    }
    const std::int32_t w = width();
    const std::int32_t canvas_width = qor::layout_width(canvas);
    // With a width of 100, the position at 30, lo_ at -0.5 and hi_ at 0.25, the ends are -20 and
    // 55, clipped to 0 and 55.
    const std::int32_t x0 = std::clamp(static_cast<std::int32_t>(std::lround(lo_ * w)) + position_, 0, canvas_width);
    const std::int32_t x1 =
        std::clamp(std::min(w, position_ + static_cast<std::int32_t>(std::lround(hi_ * w))), 0, canvas_width);
    // Equal or reversed ends draw nothing, which covers the initial range of 0 to 0.
    if (x0 < x1) {
        const std::int32_t top = qor::layout_height(track_) + kModulationGap;
        qor::fill_rect(canvas, {x0, top, x1, top + kModulationRows}, palette::kModulation);
    }
}

void PanSliderControl::show_tooltip(bool anchored) {
    const float value = range() > 0 ? static_cast<float>(position_) / static_cast<float>(range()) : 0.0f;
    if (!anchored) {
        gestures::call_if_set(tooltip_, value, 0, 0);
        return;
    }
    const qor::Point anchor = to_window(width() / 2, height() + kTooltipGap);
    gestures::call_if_set(tooltip_, value, anchor.x, anchor.y);
}

bool PanSliderControl::move_to(std::int32_t position) {
    position = std::clamp(position, 0, range());
    // Compared after the clamp, so dragging on beyond an end neither repaints nor notifies again.
    if (position == position_) return false;
    position_ = position;
    invalidate();
    editor.control_changed(id_);
    return true;
}

void PanSliderControl::reset() {
    // When the position is already the centre, only the tooltip is shown and the editor is not
    // notified.
    move_to(range() / 2);
    show_tooltip(true);
}

void PanSliderControl::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    switch (gestures::classify_press(flags)) {
    case gestures::Press::reset: reset(); return;
    case gestures::Press::right_click: gestures::call_if_set(right_click_); return;
    case gestures::Press::drag: break;
    }
    dragging_ = true;
    move_to(x);   // the handle jumps to the pointer
    capture_mouse();
    show_tooltip(true);
}

void PanSliderControl::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags) {
    if (!dragging_) return;
    move_to(x);
    show_tooltip(false);
}

void PanSliderControl::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags flags) {
    if (gestures::double_click_resets(flags)) reset();
}

void PanSliderControl::on_mouse_up(std::int32_t, std::int32_t) {
    // Only a press that began a drag captured the mouse, so other releases stop here.
    if (!dragging_) return;
    dragging_ = false;
    release_mouse();
}

void PanSliderControl::on_mouse_leave() { drop_.leave(); }

void PanSliderControl::on_drag_over(std::int32_t, std::int32_t, std::uint32_t) { drop_.drag_over(); }

void PanSliderControl::on_drop(std::uint32_t payload) { drop_.drop(payload); }

} // namespace Morvane
