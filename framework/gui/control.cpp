/*
 * Gives controls their geometry and default mouse behaviour. Bounds are relative to the parent, so
 * a repaint request is first turned into window pixels by to_window and then added to the editor's
 * dirty area. Capture and drags go straight to the editor, which the control refers to but does
 * not own.
 */
#include "framework/gui/control.h"

#include "framework/gui/editor.h"

namespace qor {

Control::Control(Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : bounds{x, y, x + width, y + height}, editor(editor) {}

Control* Control::hit_test(std::int32_t x, std::int32_t y) {
    if (visible && x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom) return this;
    return nullptr;
}

void Control::on_mouse_down(std::int32_t, std::int32_t, MouseFlags) {}
// A control without a double-click gesture of its own takes the second press
// of a double click as a press: a quick second click on a toggle or a
// header's menu must not be lost.
void Control::on_double_click(std::int32_t x, std::int32_t y, MouseFlags flags) { on_mouse_down(x, y, flags); }
void Control::on_mouse_up(std::int32_t, std::int32_t) {}
void Control::on_mouse_move(std::int32_t, std::int32_t, MouseFlags) {}
void Control::on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t) {}
void Control::on_mouse_leave() {}
void Control::on_drag_over(std::int32_t, std::int32_t, std::uint32_t) {}
void Control::on_drop(std::uint32_t) {}

Point Control::to_window(std::int32_t x, std::int32_t y) const {
    // The walk starts with this control's own offset and ends after the root, whose parent is
    // null. Local (2, 3) in a control at (10, 5) inside a root at (100, 50) gives (112, 58).
    for (const Control* c = this; c; c = c->parent) {
        x += c->bounds.left;
        y += c->bounds.top;
    }
    return {x, y};
}

void Control::invalidate() {
    invalidate_rect(0, 0, width(), height());
}

void Control::invalidate_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const Point origin = to_window(x, y);
    editor.add_dirty({origin.x, origin.y, origin.x + w, origin.y + h});
}

void Control::set_position(std::int32_t x, std::int32_t y) {
    // Marks the old area, so it must run before bounds changes; otherwise the control's former
    // pixels would not be repainted. The second call marks the new area.
    invalidate();
    const std::int32_t w = width(), h = height();
    bounds = {x, y, x + w, y + h};
    invalidate();
}

void Control::capture_mouse() {
    editor.set_capture(this);
}

void Control::release_mouse() {
    editor.release_capture();
}

void Control::start_drag(std::uint32_t payload, MaskView mask) {
    editor.start_drag(payload, mask);
}

} // namespace qor
