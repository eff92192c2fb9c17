/*
 * Paints a slot header and sorts pointer events by horizontal zone: 0 for no pointer, 1 for the
 * label part, 2 for the source icon. The handlers change fields and request a repaint, and draw
 * derives the whole picture from those fields. A type or selection made by the user is stored
 * before the editor or the callback hears of it, so a listener that reads it back sees the new
 * state. Nothing here clears the active flag except set_active.
 */
#include "widgets/headers/mod_header_widget.h"

#include <algorithm>

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/handles/mod_source_widget.h"

namespace Morvane {

namespace {

constexpr std::uint32_t kActiveFill = 0xFF2E7599;
constexpr std::uint32_t kActiveBorder = 0xFF6B9AB2;
constexpr std::uint32_t kIdleFill = 0xFF314047;
constexpr std::uint32_t kHighlightBorder = 0xFF44EEFF;
constexpr std::uint32_t kIconLit = 0xFFCCEFFF;
constexpr std::uint32_t kIconIdle = 0xFF98AEB2;
constexpr std::int32_t kLabelRows = 10;
// The index is the type number, which also picks the label in type_labels, so the order has to
// match that strip.
constexpr const char* kTypeNames[] = {"ADSR", "MSEG", "LFO", "XLFO"};

void outline(const qor::Canvas& canvas, std::int32_t w, std::int32_t h, std::uint32_t colour) {
    qor::fill_rect(canvas, {0, 0, w, 1}, colour);
    qor::fill_rect(canvas, {0, h - 1, w, h}, colour);
    qor::fill_rect(canvas, {0, 1, 1, h - 1}, colour);
    qor::fill_rect(canvas, {w - 1, 1, w, h - 1}, colour);
}

// Frame i of a strip whose frames are stacked, each `rows` high.
qor::MaskView stacked(const qor::MaskView& strip, int i, std::int32_t rows) {
    // A frame may end exactly at the strip's end: in a strip 40 high with rows of 10, frame 3
    // passes and frame 4 yields an empty view, which draw skips.
    if (i < 0 || (i + 1) * rows > qor::layout_height(strip)) return {};
    return qor::view_part(strip, {0, i * rows, qor::layout_width(strip), (i + 1) * rows});
}

} // namespace

ModHeaderWidget::ModHeaderWidget(std::uint32_t id, qor::Editor& editor, const Strips& strips, int slot,
                                 int type_count, std::int32_t x, std::int32_t y)
    : Control(editor, x, y, kWidth, kHeight), id_(id), strips_(strips), slot_(slot), menu_(editor),
      has_menu_(type_count > 0) {
    // Names go in by type number, capped at the four that exist; the menu handler gets the type
    // back by subtracting 1 from the id.
    for (int t = 0; t < std::min(type_count, 4); ++t) menu_.append(kTypeNames[t]);
}

// Zone 2 starts 6 units left of the icon as drawn: a frame 15 wide is painted from x = 141 but
// reacts from x = 135.
int ModHeaderWidget::zone_of(std::int32_t x) const { return x < 150 - source_frame_width() ? 1 : 2; }

void ModHeaderWidget::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t w = width(), h = height();
    std::uint32_t icon;
    if (active_) {
        qor::fill_rect(canvas, {0, 0, w, h}, kActiveFill);
        outline(canvas, w, h, highlight_ ? kHighlightBorder : kActiveBorder);
        icon = kIconLit;
    } else {
        qor::fill_rect(canvas, {0, 0, w, h}, kIdleFill);
        if (highlight_) outline(canvas, w, h, kHighlightBorder);
        icon = zone_ != 0 ? kIconLit : kIconIdle;
    }
    // The source icon at the right end: the grip while the pointer is on it.
    const std::int32_t fw = source_frame_width();
    // A source strip less than 11 wide gives a frame width of 0 and no icon.
    if (fw > 0) {
        const int frame = zone_ == 2 ? 0 : std::clamp(source_state_, 0, ModSourceWidget::kFrames - 1);
        const qor::MaskView& s = strips_.source_icons;
        const std::int32_t sh = qor::layout_height(s);
        const qor::MaskView icon_frame = qor::view_part(s, {frame * fw, 0, (frame + 1) * fw, sh});
        qor::draw_mask(canvas, icon_frame, w - 6 - fw, (h - sh) / 2, icon);
    }
    // Slots count round in fours, so slot 5 shows digit frame 1.
    const qor::MaskView digit = stacked(strips_.slot_digits, slot_ % 4, qor::layout_height(strips_.slot_digits) / 4);
    if (digit.bytes) qor::draw_mask(canvas, digit, kLabel.x - qor::layout_width(digit) - 5, kLabel.y, icon);
    const qor::MaskView label = stacked(strips_.type_labels, type_, kLabelRows);
    if (label.bytes) qor::draw_mask(canvas, label, kLabel.x, kLabel.y, icon);
    if (has_menu_ && active_ && zone_ == 1 && strips_.arrow.bytes)
        qor::draw_mask(canvas, strips_.arrow, kLabel.x + 44, (h - qor::layout_height(strips_.arrow)) / 2, icon);
}

void ModHeaderWidget::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags) {
    if (zone_of(x) == 2) {
        const qor::MaskView image = ModSourceWidget::drag_image(strips_.source_icons);
        // The zone is finished here even without an image, so a press on the icon never selects
        // the slot or opens the menu.
        if (image.bytes) start_drag(id_, image);
        return;
    }
    if (has_menu_ && active_) {
        const qor::Point at = to_window(kLabel.x, height());
        menu_.show_at(at.x, at.y, [this](int id) {
            // Menu ids start at 1; a lower id or the type already chosen changes nothing and
            // notifies nobody.
            const int chosen = id - 1;
            if (chosen < 0 || chosen == type_) return;
            type_ = chosen;
            invalidate();
            editor.control_changed(id_);
        });
        return;
    }
    // Reached by an inactive header, and also by an active one without a menu, which therefore
    // reports repeated clicks.
    active_ = true;
    invalidate();
    if (click_callback) click_callback(slot_);
}

void ModHeaderWidget::on_mouse_up(std::int32_t x, std::int32_t) {
    // Where the button is released counts, not where it was pressed.
    if (zone_of(x) == 2 && source_state_ != 0 && source_click_callback) source_click_callback();
}

void ModHeaderWidget::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags) {
    const int zone = zone_of(x);
    if (zone == zone_) return;
    zone_ = zone;
    invalidate();
}

void ModHeaderWidget::on_mouse_leave() {
    // on_drag_over does not set the zone, so the highlight can be on while the zone is 0 and has
    // to be tested as well.
    if (zone_ == 0 && !highlight_) return;
    zone_ = 0;
    highlight_ = false;
    invalidate();
}

void ModHeaderWidget::on_drag_over(std::int32_t, std::int32_t, std::uint32_t payload) {
    // Once the highlight is on, the filter is not asked again until it is cleared; without a
    // filter no drag is accepted.
    if (highlight_ || !drop_filter || !drop_filter(payload)) return;
    highlight_ = true;
    invalidate();
}

void ModHeaderWidget::on_drop(std::uint32_t payload) {
    // The filter judges the dropped payload itself instead of relying on the highlight.
    if (!drop_callback || !drop_filter || !drop_filter(payload)) return;
    highlight_ = false;
    invalidate();
    drop_callback(payload);
}

void ModHeaderWidget::set_selected_type(int type) {
    if (type == type_) return;
    type_ = type;
    invalidate();
}

void ModHeaderWidget::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    invalidate();
}

void ModHeaderWidget::set_source_state(int frame) {
    if (frame == source_state_) return;
    source_state_ = frame;
    invalidate();
}

} // namespace Morvane
