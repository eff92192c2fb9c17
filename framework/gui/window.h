#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "framework/gui/canvas.h"
#include "framework/gui/mouse_flags.h"
#include "framework/gui/scale.h"
#include "framework/noncopymovable.h"
#include "platform/exclusive_lock.h"

namespace qor {

class Control;
class NativeWindow;

// The editor's only native window: a child of the host's window whose whole
// client area is one 32-bit pixel buffer, painted in software by a control
// tree. Redraw requests from any thread gather in one dirty rectangle that
// the 16 ms tick paints and shows; mouse events from the platform half are
// routed to the controls here.
//
// The window is laid out in layout pixels (width x height) and drawn at a
// zoom: its buffer has device_size() pixels, each control draws into a view
// of its device area that knows the zoom and its layout origin, and pointer
// positions from the platform (device pixels) are mapped back to layout
// before they reach a control. Dirty rectangles and everything the
// controls see are layout pixels. At 100 % the two are the same.
//
// Everything but add_dirty runs on the thread that opened the window.
class Window : noncopymovable {
public:
    static constexpr std::uint32_t kBackground = 0xFF000000;   // every pixel before the first paint
    static constexpr std::uint32_t kDragColour = 0xFF44EEFF;

    // Allocates the buffer at the zoom it starts at, and again on each zoom
    // change (an editor made at its zoom pays for one buffer, not two).
    Window(std::uint32_t width, std::uint32_t height, Scale scale = {});

    // Draws at another zoom from now on: a new buffer of the new device
    // size, the native window resized to it (when open), and everything
    // repainted on the next tick. Nothing happens for the current zoom. A
    // drag image in progress is dropped (the drop still works): it was drawn
    // at the old zoom. Throws std::bad_alloc when there is no memory for the
    // buffer; the window then keeps its zoom.
    void set_scale(Scale scale);
    Scale scale() const { return scale_; }
    // The buffer's size: the layout size at the zoom.
    Size device_size() const { return scale_.to_device(Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}); }
    // A layout point of the window on the screen (screen pixels); the point
    // itself while the window is not open.
    Point to_screen(Point layout) const;

    // A control reports a user edit.
    virtual void control_changed(std::uint32_t id);
    // A button press (flags carry the button) and a release, in layout pixels
    // of the window (the platform half maps its device positions).
    virtual void mouse_down(std::int32_t x, std::int32_t y, MouseFlags flags);
    virtual void mouse_up(std::int32_t x, std::int32_t y);
    // Runs at the start of every tick, before the dirty area is painted:
    // the editor takes what changed outside it here.
    virtual void idle() {}
    // The desktop's zoom for the window changed (Win32: the monitor's dpi,
    // when the window or its host's moves to another monitor). GUI thread,
    // from the platform's message handling, never inside a control's code.
    virtual void desktop_zoom_changed(Scale) {}

    // Opens the native window inside the host's (an X11 window id or an
    // HWND); false when that failed. Opening an open window moves it to the
    // new parent. close is harmless when nothing is open, also twice.
    bool open(std::uintptr_t parent);
    void close();
    bool is_open() const;
    std::uintptr_t native_handle() const;

    // The host's run loop drives an open window with these (X11): wait for
    // event_fd to become readable and call dispatch_events, and call tick
    // every 16 ms.
    int event_fd() const;
    void dispatch_events();
    void tick();

    // Merges a rectangle (layout pixels) into the dirty rectangle. Any thread.
    void add_dirty(const Rect& area);
    // Takes the dirty rectangle and leaves it empty.
    Rect take_dirty();

    void set_capture(Control* control);
    void release_capture();
    // Starts a drag, or replaces the mask and payload of the one in progress.
    void start_drag(std::uint32_t payload, MaskView mask);
    void close_overlay();

    // Events from the platform half, in layout pixels (mapped from the
    // device with scale().to_layout).
    void mouse_move(std::int32_t x, std::int32_t y, MouseFlags flags);
    void double_click(std::int32_t x, std::int32_t y, MouseFlags flags);
    // delta in 1/120 notches, key_state as the key_state bits.
    void wheel(std::int32_t x, std::int32_t y, std::int32_t delta, std::uint16_t key_state);
    void pointer_left();
    // The host gave the window the keyboard focus, or took it away.
    void focus_changed(bool focused) { focused_ = focused; }

    // Paints the tree, the overlay and the drag image over area (layout
    // pixels) into the buffer: exactly the device pixels scale().to_device(area).
    void paint(Rect area);

    // The whole buffer (device pixels, origin (0, 0)).
    Canvas canvas() {
        const Size d = device_size();
        return {image_.data(), d.width, d.height, d.width, scale_, {}};
    }
    const std::uint32_t* pixels() const { return image_.data(); }
    NativeWindow& native() { return *native_; }

    Control* hover() const { return hover_; }
    Control* capture() const { return capture_; }
    bool dragging() const { return dragging_; }
    Point drag_position() const { return drag_position_; }
    std::uint32_t drag_payload() const { return drag_payload_; }
    std::int32_t wheel_remainder() const { return wheel_accumulator_; }
    bool tracking() const { return tracking_; }
    // Whether keys would reach the window now (they are not read yet).
    bool has_focus() const { return focused_; }

    const std::uint32_t width;
    const std::uint32_t height;
    Control* root = nullptr;      // covers the window; set by the editor
    Control* overlay = nullptr;   // a popup above the root, in window coordinates; hit first

protected:
    ~Window();

private:
    // Picks the control for an event at (x, y) and makes it the hovered one.
    Control* route(std::int32_t x, std::int32_t y);
    void paint_top(Control& control, const Rect& area);
    Rect drag_rect() const;
    void invalidate_drag_image();
    void end_drag();

    std::unique_ptr<NativeWindow> native_;
    Scale scale_{};
    std::span<std::uint32_t> image_;   // owned by native_, device_size() pixels
    Control* hover_ = nullptr;
    Control* capture_ = nullptr;
    bool tracking_ = false;
    bool focused_ = false;

    MaskView drag_mask_{};
    bool dragging_ = false;
    Point drag_position_{};
    std::uint32_t drag_payload_ = 0;

    std::int32_t wheel_accumulator_ = 0;

    platform::ExclusiveLock dirty_lock_;
    Rect dirty_{};
};

} // namespace qor
