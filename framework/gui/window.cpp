/*
 * Routes pointer events to a tree of controls and paints that tree into one pixel buffer. Mouse
 * events that carry a position pass through route, which picks the receiver and remembers it in
 * hover_; drops and leave notices rely on that memory. Changed areas gather in dirty_ until
 * take_dirty hands them over for paint. A drag runs from start_drag through mouse_move, which
 * shifts its image, to the drop in mouse_up.
 */
#include "framework/gui/window.h"

#include <algorithm>
#include <mutex>

#include "framework/gui/control.h"
#include "framework/gui/native_window.h"
#include "framework/gui/pixels.h"
#include "framework/gui/view_parts.h"

namespace qor {

namespace {

// Overlap with strict comparisons: rectangles that only touch do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
    return a.right > b.left && a.bottom > b.top && b.right > a.left && b.bottom > a.top;
}

// The hovered control may have been hidden since the last event, itself or through a parent; route
// checks this before letting it keep the pointer.
bool shown_with_ancestors(const Control& control) {
    for (const Control* c = &control; c; c = c->parent)
        if (!c->visible) return false;
    return true;
}

} // namespace

// Members are initialised in declaration order: native_ and scale_ come before image_, whose
// memory and size depend on them.
Window::Window(std::uint32_t width, std::uint32_t height, Scale scale)
    : width(width), height(height), native_(make_native_window(*this)), scale_(scale),
      image_(native_->allocate_pixels(device_size())) {
    std::fill(image_.begin(), image_.end(), kBackground);
}

void Window::set_scale(Scale scale) {
    if (scale == scale_) return;
    // Allocated before scale_ changes, so a throw here leaves the old zoom and buffer in use.
    image_ = native_->allocate_pixels(
        scale.to_device(Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}));
    scale_ = scale;
    std::fill(image_.begin(), image_.end(), kBackground);
    drag_mask_ = {};
    add_dirty({0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
}

Point Window::to_screen(Point layout) const {
    return native_->to_screen({scale_.to_device(layout.x), scale_.to_device(layout.y)});
}

Window::~Window() {
    close();
}

void Window::control_changed(std::uint32_t) {}

bool Window::open(std::uintptr_t parent) {
    if (native_->is_open()) close();
    return native_->open(parent);
}

void Window::close() {
    native_->close();
    // A closed window reports nothing more: no control may stay captured or
    // hovered into the next open.
    capture_ = nullptr;
    hover_ = nullptr;
    // Lets the first move after a reopen ask for leave tracking again.
    tracking_ = false;
    focused_ = false;
}

bool Window::is_open() const { return native_->is_open(); }
std::uintptr_t Window::native_handle() const { return native_->handle(); }
int Window::event_fd() const { return native_->event_fd(); }
void Window::dispatch_events() { native_->dispatch_events(); }
void Window::tick() {
    idle();
    native_->tick();
}

void Window::add_dirty(const Rect& area) {
    if (area.empty()) return;
    std::lock_guard lock(dirty_lock_);
    // One rectangle covers everything: (0, 0, 10, 10) and (90, 90, 100, 100) become (0, 0, 100,
    // 100), and the space between is repainted too.
    dirty_ = united(dirty_, area);
}

Rect Window::take_dirty() {
    // Copying and clearing under one lock puts a rectangle added meanwhile by another thread
    // either in this result or in the next.
    std::lock_guard lock(dirty_lock_);
    const Rect taken = dirty_;
    dirty_ = {};
    return taken;
}

void Window::set_capture(Control* control) {
    capture_ = control;
    native_->capture_pointer();
}

void Window::release_capture() {
    capture_ = nullptr;
    native_->release_pointer();
}

void Window::start_drag(std::uint32_t payload, MaskView mask) {
    drag_mask_ = mask;
    dragging_ = true;
    drag_payload_ = payload;
}

void Window::close_overlay() {
    if (overlay) add_dirty(overlay->bounds);
    overlay = nullptr;
    // May point into the overlay, so it is dropped without on_mouse_leave; the next event routes
    // afresh.
    hover_ = nullptr;
}

// The order is: the capturing control, whatever the position; then a visible overlay; without one,
// the hovered control if still shown; last the root, also when the overlay or the hovered control
// was missed. The result may be null, and hover_ is then null too.
Control* Window::route(std::int32_t x, std::int32_t y) {
    Control* target = nullptr;
    if (capture_) {
        target = capture_;
    } else {
        bool retest_root = false;
        if (overlay && overlay->visible) {
            target = overlay->hit_test(x, y);
            if (!target) hover_ = nullptr;
            retest_root = !target;
        } else if (hover_ && shown_with_ancestors(*hover_)) {
            // The pointer keeps the control it is in, even where a sibling overlaps it.
            const Point o = hover_->parent ? hover_->parent->to_window() : Point{};
            // hit_test takes coordinates of the parent: with the parent at (100, 50), a pointer at
            // (130, 70) is tested as (30, 20).
            target = hover_->hit_test(x - o.x, y - o.y);
            retest_root = !target;
        } else {
            retest_root = true;
        }
        if (retest_root && root) target = root->hit_test(x, y);
    }
    hover_ = target;
    return target;
}

void Window::mouse_down(std::int32_t x, std::int32_t y, MouseFlags flags) {
    if (Control* target = route(x, y)) {
        const Point o = target->to_window();
        target->on_mouse_down(x - o.x, y - o.y, flags);
    }
}

void Window::double_click(std::int32_t x, std::int32_t y, MouseFlags flags) {
    if (Control* target = route(x, y)) {
        const Point o = target->to_window();
        target->on_double_click(x - o.x, y - o.y, flags);
    }
}

void Window::mouse_up(std::int32_t x, std::int32_t y) {
    // Comes before route, so the drop goes to the control the last event left in hover_, not to
    // one picked at the release point.
    if (dragging_) end_drag();
    Control* released = route(x, y);
    if (released) {
        const Point o = released->to_window();
        released->on_mouse_up(x - o.x, y - o.y);
    }
    // The control that took the release learns when the pointer is elsewhere
    // by now (it may have let the capture go in on_mouse_up).
    Control* now = route(x, y);
    if (released && now != released) released->on_mouse_leave();
}

void Window::mouse_move(std::int32_t x, std::int32_t y, MouseFlags flags) {
    if (!tracking_) {
        tracking_ = true;
        native_->track_leave();
    }
    if (dragging_) {
        // Marked at the old position to erase the image there, and again below at the new one to
        // draw it.
        invalidate_drag_image();
        drag_position_ = {x - layout_width(drag_mask_) / 2, y - layout_height(drag_mask_) / 2};
        invalidate_drag_image();
    }
    // Saved first because route overwrites hover_.
    Control* previous = hover_;
    Control* target = route(x, y);
    if (previous && previous != target) previous->on_mouse_leave();
    if (!target) return;
    const Point o = target->to_window();
    if (dragging_)
        target->on_drag_over(x - o.x, y - o.y, drag_payload_);
    else
        target->on_mouse_move(x - o.x, y - o.y, {false, false, flags.shift, flags.ctrl});
}

void Window::wheel(std::int32_t x, std::int32_t y, std::int32_t delta, std::uint16_t key_state) {
    // Partial notches add up: deltas of 50, 50 and 50 give nothing, nothing, then one step with 30
    // left over. Steps are used up even when no control takes them.
    wheel_accumulator_ += delta;
    if (wheel_accumulator_ > -120 && wheel_accumulator_ < 120) return;
    const std::int32_t steps = wheel_accumulator_ / 120;   // truncates toward zero, so the rest keeps its sign
    wheel_accumulator_ -= steps * 120;
    if (Control* target = route(x, y)) {
        const Point o = target->to_window();
        target->on_mouse_wheel(x - o.x, y - o.y, key_state, steps);
    }
}

void Window::pointer_left() {
    if (capture_) return;   // the captured control keeps getting everything
    if (hover_) {
        Control* left = hover_;
        hover_ = nullptr;
        left->on_mouse_leave();
    }
    tracking_ = false;
}

Rect Window::drag_rect() const {
    return {drag_position_.x, drag_position_.y, drag_position_.x + layout_width(drag_mask_),
            drag_position_.y + layout_height(drag_mask_)};
}

void Window::invalidate_drag_image() {
    add_dirty(drag_rect());
}

void Window::end_drag() {
    // drag_rect takes its size from the mask, so the area is marked before the mask is cleared.
    invalidate_drag_image();
    drag_mask_ = {};
    dragging_ = false;
    if (hover_) hover_->on_drop(drag_payload_);
    drag_payload_ = 0;
}

void Window::paint_top(Control& control, const Rect& area) {
    const Rect& b = control.bounds;
    const std::int32_t w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    // Only a control that lies inside the buffer gets a canvas over it.
    if (b.left < 0 || b.top < 0 || b.right > w || b.bottom > h || b.empty()) return;
    // Ends up relative to the control: area (0, 0, 200, 100) over bounds (100, 50, 300, 150) gives
    // (100, 50, 200, 100), then (0, 0, 100, 50). Without overlap the control is still drawn, with
    // an empty clip.
    Rect clip{};
    if (overlaps(area, b)) clip = intersected(area, b);
    clip = {clip.left - b.left, clip.top - b.top, clip.right - b.left, clip.bottom - b.top};
    // The control's device area, its origin set so its edges round as the window's do.
    control.draw(view_part(canvas(), b), clip);
}

void Window::paint(Rect area) {
    area = intersected(area, {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
    // Later layers cover earlier ones: root, overlay, drag image.
    if (root) paint_top(*root, area);
    if (overlay && overlay->visible && overlaps(area, overlay->bounds)) paint_top(*overlay, area);
    if (dragging_ && drag_mask_.bytes) {
        const Point p = drag_position_;
        const std::int32_t w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
        // Drawn only while the whole image fits; the drop works either way.
        if (p.x >= 0 && p.y >= 0 && p.x < w - layout_width(drag_mask_) && p.y < h - layout_height(drag_mask_)) {
            // Only over the area: elsewhere the buffer was not repainted and
            // still holds the image from the previous paint.
            const Rect r = intersected(area, drag_rect());
            // The mask is read from the same offset: with the image at x = 40 and the area
            // starting at 50, drawing begins 10 pixels into it.
            if (!r.empty())
                draw_mask(canvas(), drag_mask_, r.left - p.x, r.top - p.y, r.left, r.top, r.width(), r.height(),
                          kDragColour);
        }
    }
}

} // namespace qor
