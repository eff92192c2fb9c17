/*
 * Turns presses, vertical drags and wheel steps into an integer kept within a range, and paints it
 * as text. User edits meet in take(), which clamps, stores, repaints and then notifies the editor
 * if the value changed, while set_value() clamps and repaints silently. draw() shows the state the
 * handlers leave behind and reaches the derived text() through a static cast, so that method needs
 * no virtual declaration. Drag-and-drop events go to the drop target while it accepts them.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/modulatable_control.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/drop_target.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"
#include "widgets/gestures/wheel_step.h"

namespace Morvane {

// Room for the text of one spin-button value.
using SpinText = std::array<char, 16>;

// An integer shown as centred text, changed by dragging up or down or by
// the wheel. Derived supplies the text: std::string_view text(int value,
// SpinText& room) const.
template <class Derived>
class SpinButtonBase : public qor::Control, public IModulatableControl {
public:
    static constexpr std::int32_t kHeight = 20;
    // Small ranges take more pixels per step so they stay easy to hit.
    static constexpr std::int32_t kSmallRange = 10;
    // At 24 pixels a step, a range of 0 to 4 is crossed in 96 pixels of travel.
    static constexpr std::int32_t kPixelsPerStepSmall = 24;
    static constexpr std::int32_t kPixelsPerStep = 8;
    static constexpr std::int32_t kMarkerWidth = 4;

    // Throws std::invalid_argument when minimum > maximum; the default is
    // kept inside the range.
    SpinButtonBase(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                   const qor::BitmapFont& font, int minimum, int maximum, int default_value)
        : Control(editor, x, y, width, kHeight), minimum_(checked_minimum(minimum, maximum)), maximum_(maximum),
          default_(std::clamp(default_value, minimum, maximum)), value_(default_), id_(id), font_(&font) {}

    // A drop highlight takes precedence over hover, and both switch the text to white. The box
    // stays one pixel inside each edge.
    void draw(qor::Canvas canvas, qor::Rect) override {
        const std::int32_t w = width();
        const qor::Rect box{1, 1, w - 1, kHeight - 1};
        std::uint32_t text_colour = palette::kText;
        if (drop_.highlighted()) {
            qor::fill_rect(canvas, box, palette::kHighlight);
            text_colour = palette::kWhite;
        } else if (hover_) {
            qor::fill_rect(canvas, box, palette::kSpinHover);
            text_colour = palette::kWhite;
        }
        // Painted after the background, because either fill would otherwise cover the marker.
        if (modulated_) qor::fill_rect(canvas, {w - 1 - kMarkerWidth, 1, w - 1, kHeight - 1}, palette::kModulation);
        // The returned view may point into this buffer, so the buffer has to live until the text
        // is drawn.
        SpinText room{};
        const std::string_view text = static_cast<const Derived&>(*this).text(value_, room);
        const qor::TextExtent extent = qor::measure_text(*font_, text);
        qor::draw_text_bytes(canvas, *font_, (w + extent.left - extent.right) / 2, 2, text_colour, text);
    }

    // Reset and right click return early, so just a drag press records a start point and captures
    // the mouse.
    void on_mouse_down(std::int32_t, std::int32_t y, qor::MouseFlags flags) override {
        switch (gestures::classify_press(flags)) {
        case gestures::Press::reset: take(default_); return;
        case gestures::Press::right_click: gestures::call_if_set(right_click_); return;
        case gestures::Press::drag: break;
        }
        dragging_ = true;
        // Moves are measured from this fixed start, not from the previous move, so pixels short of
        // a full step are not lost between events.
        drag_start_value_ = value_;
        drag_start_y_ = y;
        capture_mouse();
    }

    // Any button's double click resets.
    void on_double_click(std::int32_t, std::int32_t, qor::MouseFlags) override { take(default_); }

    void on_mouse_up(std::int32_t, std::int32_t) override {
        dragging_ = false;
        release_mouse();
    }

    // Hover begins with the first move over the control, and the flag limits that repaint to once
    // per visit.
    void on_mouse_move(std::int32_t, std::int32_t y, qor::MouseFlags) override {
        if (!hover_) {
            hover_ = true;
            invalidate();
        }
        if (!dragging_) return;
        const int per_step = maximum_ - minimum_ <= kSmallRange ? kPixelsPerStepSmall : kPixelsPerStep;
        // Upward travel lowers y and so raises the value. The division truncates toward zero: at 8
        // pixels a step, a drag from 5 that rises 17 pixels gives 5 - (-17 / 8) = 7, and fewer
        // than 8 pixels either way changes nothing.
        take(drag_start_value_ - (y - drag_start_y_) / per_step);
    }

    void on_mouse_wheel(std::int32_t, std::int32_t, std::uint16_t, std::int32_t steps) override {
        take(gestures::wheel_step(value_, steps, minimum_, maximum_));
    }

    // Leaves dragging_ as it is; a drag ends in on_mouse_up().
    void on_mouse_leave() override {
        hover_ = false;
        invalidate();
        if (drop_.accepts()) drop_.leave();
    }

    void on_drag_over(std::int32_t, std::int32_t, std::uint32_t) override {
        if (drop_.accepts()) drop_.drag_over();
    }

    void on_drop(std::uint32_t payload) override {
        if (drop_.accepts()) drop_.drop(payload);
    }

    void set_modulation_range(float lo, float hi) override {
        // Just the on/off state is kept, so moving an already visible range causes no repaint. A
        // reversed range, with hi below lo, counts as unmodulated.
        const bool modulated = hi - lo >= 0.001f;
        if (modulated == modulated_) return;
        modulated_ = modulated;
        invalidate();
    }

    // The editor's setter (no notification).
    void set_value(int value) {
        // The drag start is not updated here, so a drag in progress still computes its next value
        // from where it began.
        value_ = std::clamp(value, minimum_, maximum_);
        invalidate();
    }
    int value() const { return value_; }
    bool modulated() const { return modulated_; }
    bool hovered() const { return hover_; }
    bool highlighted() const { return drop_.highlighted(); }
    bool dragging() const { return dragging_; }

    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }
    void set_drop_callback(DropCallback callback) { drop_.on_drop = std::move(callback); }

private:
    // Runs while minimum_ is initialised, before default_ is clamped, because std::clamp is
    // undefined when its bounds are reversed.
    static int checked_minimum(int minimum, int maximum) {
        if (minimum > maximum) throw std::invalid_argument("SpinButton: the minimum is above the maximum");
        return minimum;
    }

    // A user edit: limited to the range, reported when it changed.
    void take(int value) {
        // Clamping comes before the comparison, so pulling further past a limit does not notify
        // again: at a maximum of 10, a request for 12 becomes 10 and returns.
        value = std::clamp(value, minimum_, maximum_);
        if (value == value_) return;
        value_ = value;
        invalidate();
        // Called last, so an editor that reads value() in response gets the new number.
        editor.control_changed(id_);
    }

    Callback right_click_;
    gestures::DropTarget drop_{*this};
    // Members are initialised in declaration order: minimum_ has to precede default_ for the range
    // check, and default_ has to precede value_, which copies it.
    int minimum_;
    int maximum_;
    int default_;
    bool modulated_ = false;
    int value_;
    std::uint32_t id_;
    // Not owned; the font given to the constructor has to outlive the control.
    const qor::BitmapFont* font_;
    std::int32_t drag_start_y_ = 0;
    int drag_start_value_ = 0;
    bool dragging_ = false;
    bool hover_ = false;

protected:
    int minimum() const { return minimum_; }
};

} // namespace Morvane
