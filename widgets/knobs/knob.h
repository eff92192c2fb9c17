#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/images.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// A rotary control drawn from a strip of frames stacked vertically. It holds
// a normalised value 0 ... 1, optionally in discrete steps; dragging up
// raises it (256 pixels for the full range, four times finer with Shift).
class Knob : public qor::Control {
public:
    struct Style {
        std::uint64_t frames = 0;
        const qor::MaskImage* strip = nullptr;
        std::uint32_t colour = 0;
    };

    // The knob is as wide as the strip and one frame high. A negative
    // default disables the reset gestures. Throws std::invalid_argument
    // for a strip without frames.
    Knob(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::uint64_t frames,
         const qor::MaskImage& strip, std::uint32_t colour, double default_value);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps) override;
    void on_mouse_leave() override;

    // The editor's setters: no notifications.
    void set_value(double value);
    // 0 or 1 make the knob continuous.
    void set_steps(std::uint64_t steps);

    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }
    void set_change_callback(Callback callback) { change_ = std::move(callback); }
    void set_tooltip_callback(TooltipCallback callback) { tooltip_ = std::move(callback); }
    void set_leave_callback(Callback callback) { leave_ = std::move(callback); }

    // Back to the default value, as Ctrl+click and double click do.
    void reset();

    // The current frame at (x, y) of canvas, cut to the canvas.
    void paint_frame(const qor::Canvas& canvas, std::int32_t x, std::int32_t y) const;

    double value() const { return value_; }
    std::uint64_t steps() const { return steps_; }
    double step_position() const { return step_position_; }
    std::uint64_t frame() const { return frame_; }
    bool pressed() const { return pressed_; }
    std::uint32_t id() const { return id_; }

private:
    bool stepped() const { return steps_ > 1; }
    std::uint64_t frame_of(double value) const;
    // Takes a new value and its frame, repainting when the frame changed.
    // True when the value changed.
    bool take(double value);
    void notify_change();
    void show_tooltip_below();

    Callback right_click_;
    Callback change_;
    std::uint32_t id_;
    const qor::MaskImage* strip_;
    std::uint32_t colour_;
    bool pressed_ = false;
    std::int32_t drag_start_y_ = 0;
    std::int32_t last_y_ = 0;
    double drag_start_value_ = 0.0;
    double accumulated_delta_ = 0.0;
    std::uint64_t steps_ = 0;
    std::uint64_t frames_;
    double value_ = 0.0;
    double default_;
    double step_position_ = 0.0;
    std::uint64_t frame_ = 0;
    TooltipCallback tooltip_;
    Callback leave_;
};

} // namespace Morvane
