/*
 * Shows an icon button that lights up under the pointer and, when pressed, opens a menu of fixed
 * names below itself, passing the picked entry's index to select_callback.
 */
#include "widgets/buttons/dropdown_button.h"

#include "framework/gui/editor.h"
#include "widgets/buttons/centred_icon.h"

namespace Morvane {

DropdownButton::DropdownButton(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, qor::MaskView icon, std::uint32_t normal_colour,
                               std::uint32_t hover_colour, std::initializer_list<const char*> names)
    : Control(editor, x, y, width, height), icon_(icon), colours_{normal_colour, hover_colour}, menu_(editor) {
    // The order of names fixes the index each entry reports.
    for (const char* name : names) menu_.append(name);
}

void DropdownButton::draw(qor::Canvas canvas, qor::Rect) {
    draw_centred_icon(canvas, icon_, colours_[hover_]);
}

void DropdownButton::on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) {
    // The menu is placed in window coordinates, at the button's lower left corner.
    const qor::Point corner = to_window(0, height());
    menu_.show_at(corner.x, corner.y, [this](int chosen) {
        // Menu results count from 1, so the first entry reports 0; results below 1 report nothing.
        if (chosen > 0 && select_callback) select_callback(chosen - 1);
    });
}

void DropdownButton::on_mouse_move(std::int32_t, std::int32_t, qor::MouseFlags) {
    set_hover(true);
}

void DropdownButton::on_mouse_leave() {
    set_hover(false);
}

void DropdownButton::set_hover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    invalidate();
}

} // namespace Morvane
