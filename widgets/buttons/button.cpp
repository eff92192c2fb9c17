#include "widgets/buttons/button.h"

#include "widgets/buttons/centred_icon.h"

namespace Morvane {

Button::Button(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               qor::MaskView icon, std::uint32_t normal_colour, std::uint32_t hover_colour)
    : Control(editor, x, y, width, height), icon_(icon), colours_{normal_colour, hover_colour} {}

void Button::draw(qor::Canvas canvas, qor::Rect) {
    draw_centred_icon(canvas, icon_, colours_[hover_]);
}

void Button::on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) {
    pressed_ = true;
}

void Button::on_mouse_up(std::int32_t, std::int32_t) {
    if (!pressed_ || !click_callback) return;
    pressed_ = false;
    click_callback();
}

void Button::on_mouse_move(std::int32_t, std::int32_t, qor::MouseFlags) {
    set_hover(true);
}

void Button::on_mouse_leave() {
    // Without capture the release of a press dragged off lands elsewhere; a
    // press kept past a leave would let a later release from a press
    // elsewhere click.
    pressed_ = false;
    set_hover(false);
}

void Button::set_hover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    invalidate();
}

} // namespace Morvane
