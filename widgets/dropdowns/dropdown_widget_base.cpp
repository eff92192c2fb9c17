/*
 * Paints a dropdown's face and turns pointer input into selections. Moves and presses sort the
 * pointer into a zone, which picks both the lit parts and what a press does: step to a
 * neighbouring item, call the click callback, or open the menu below the widget. Steps and menu
 * choices go through the virtual select first and then notify the editor, so it finds the new
 * selection in place. Items and menu entries are filled together in one order, which lets a menu
 * result become an item index.
 */
#include "widgets/dropdowns/dropdown_widget_base.h"

#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace Morvane {

DropdownWidgetBase::DropdownWidgetBase(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, std::uint32_t id, const qor::BitmapFont& font,
                                       qor::MaskView arrow, bool spin_arrows, bool framed)
    : Control(editor, x, y, width, height), font_(font), menu_(editor), id_(id), arrow_(arrow),
      spin_arrows_(spin_arrows), framed_(framed) {}

std::int32_t DropdownWidgetBase::zone_at(std::int32_t x) const {
    // In a widget 100 wide, x = 68 ... 83 is the previous arrow and 84 onwards the next one.
    if (spin_arrows_ && x >= width() - 2 * kArrowZoneWidth) return x >= width() - kArrowZoneWidth ? kNext : kPrevious;
    return kBody;
}

void DropdownWidgetBase::set_hover_zone(std::int32_t zone) {
    if (zone == hover_zone_) return;
    hover_zone_ = zone;
    invalidate();
}

const DisplayText* DropdownWidgetBase::selected_item() const {
    if (selected_ < 0 || selected_ >= static_cast<std::int32_t>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(selected_)];
}

void DropdownWidgetBase::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t w = width(), h = height();
    const qor::Rect well{2, 2, w - 2, h - 2};
    if (framed_) {
        qor::fill_rect(canvas, well, palette::kWell);
        qor::draw_frame(canvas, 0, 0, w, h);
    }
    if (hover_zone_ == kBody) qor::fill_rect(canvas, well, palette::kSelection);
    if (arrows_shown()) draw_arrows(canvas);
}

void DropdownWidgetBase::draw_arrows(const qor::Canvas& canvas) const {
    const std::int32_t w = width(), h = height(), side = qor::layout_width(arrow_), half = side / 2;
    const std::int32_t arrow_height = qor::layout_height(arrow_);
    auto lit = [](bool on) { return on ? palette::kWhite : palette::kArrow; };
    if (spin_arrows_) {
        // Each half is centred in its own zone: with an arrow 16 wide in a widget 100 wide, the
        // halves are 8 wide and start at 72 and 88.
        const std::int32_t y = (h - side) / 2;
        qor::draw_mask(canvas, arrow_, 0, 0, w - 2 * kArrowZoneWidth + (kArrowZoneWidth - half) / 2, y, half,
                       arrow_height, lit(hover_zone_ == kBody || hover_zone_ == kPrevious));
        qor::draw_mask(canvas, arrow_, half, 0, w - kArrowZoneWidth + (kArrowZoneWidth - half) / 2, y, half,
                       arrow_height, lit(hover_zone_ == kBody || hover_zone_ == kNext));
    } else {
        qor::draw_mask(canvas, arrow_, 0, half, w - side - 6, (h - half) / 2, side, side - half,
                       lit(hover_zone_ == kBody));
    }
}

std::int32_t DropdownWidgetBase::text_limit() const {
    const std::int32_t w = width();
    return spin_arrows_ ? w - 2 * kArrowZoneWidth : w - qor::layout_width(arrow_) - 8;
}

void DropdownWidgetBase::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags) {
    set_hover_zone(zone_at(x));
}

void DropdownWidgetBase::on_mouse_leave() {
    set_hover_zone(kNone);
}

void DropdownWidgetBase::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags) {
    // The switch below reads the stored zone, so it is taken from the press itself and not from
    // the last move.
    set_hover_zone(zone_at(x));
    const std::int32_t count = static_cast<std::int32_t>(items_.size());
    switch (hover_zone_) {
    case kPrevious:
        if (count == 0) return;
        // The first item and no selection (-1) both go to the last: with 5 items, 0 and -1 give 4.
        select(selected_ > 0 && selected_ < count ? selected_ - 1 : count - 1);
        editor.control_changed(id_);
        return;
    case kNext:
        if (count == 0) return;
        // No selection needs no case of its own, since -1 + 1 is the first item; from 4 of 5 items
        // it wraps to 0.
        select(selected_ + 1 < count ? selected_ + 1 : 0);
        editor.control_changed(id_);
        return;
    default:
        break;
    }
    if (click_callback) {
        click_callback();
        return;
    }
    if (menu_.size() == 0) return;
    const qor::Point corner = to_window(0, height());
    menu_.show_at(corner.x, corner.y, [this](int chosen) {
        // The pointer may be anywhere once the menu closes; the next move tells.
        hover_zone_ = kNone;
        invalidate();
        // 0 stands for no choice and entries count from 1, so entry 3 is item 2.
        if (chosen == 0) return;
        select(chosen - 1);
        editor.control_changed(id_);
    });
}

void DropdownWidgetBase::select(std::int32_t index) {
    if (index == selected_) return;
    selected_ = index;
    invalidate();
}

void DropdownWidgetBase::set_items(const std::vector<std::string>& items) {
    // Set directly, not through select, whose override may do more: a derived class's override
    // text stays when the items are replaced.
    selected_ = -1;
    items_ = std::vector<DisplayText>(items.begin(), items.end());
    menu_.clear();
    for (const std::string& item : items) menu_.append(item.c_str());
    invalidate();
}

bool DropdownWidgetBase::find_item(std::string_view text) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == text) {
            select(static_cast<std::int32_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace Morvane
