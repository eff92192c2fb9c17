#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/mouse_flags.h"

namespace qor {

class Editor;

// One element of the editor: a rectangle inside its parent that draws itself
// into the window's pixel buffer and reacts to the mouse. Coordinates given to
// the event handlers are local ((0, 0) is the control's top-left corner).
class Control {
public:
    Control(Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The control under (x, y), given in the parent's coordinates; both
    // edges are inclusive. Hidden controls are never hit.
    virtual Control* hit_test(std::int32_t x, std::int32_t y);
    // canvas covers exactly this control; clip is the local part to repaint.
    virtual void draw(Canvas canvas, Rect clip) = 0;
    virtual void on_mouse_down(std::int32_t x, std::int32_t y, MouseFlags flags);
    virtual void on_double_click(std::int32_t x, std::int32_t y, MouseFlags flags);
    virtual void on_mouse_up(std::int32_t x, std::int32_t y);
    virtual void on_mouse_move(std::int32_t x, std::int32_t y, MouseFlags flags);
    // key_state holds the key_state bits; steps counts whole notches, positive away from the user.
    virtual void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps);
    virtual void on_mouse_leave();
    virtual void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload);
    virtual void on_drop(std::uint32_t payload);

    // A local point in the window's layout pixels; to_window() is the control's absolute origin.
    Point to_window(std::int32_t x = 0, std::int32_t y = 0) const;
    // Ask for a repaint of the whole control, or of a local rectangle. Any thread.
    void invalidate();
    void invalidate_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // Moves the control inside its parent, keeping its size.
    void set_position(std::int32_t x, std::int32_t y);
    // All mouse events go to this control until it releases them, also from outside the window.
    void capture_mouse();
    void release_mouse();
    // Starts a drag-and-drop gesture carrying payload; mask is drawn under the pointer.
    void start_drag(std::uint32_t payload, MaskView mask);

    std::int32_t width() const { return bounds.width(); }
    std::int32_t height() const { return bounds.height(); }

    bool visible = true;
    Control* parent = nullptr;   // the container that holds it; null for the root and the overlay
    Rect bounds;                 // in the parent's coordinates
    Editor& editor;
};

} // namespace qor
