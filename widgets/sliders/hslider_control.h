#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"
#include "widgets/gestures/drop_target.h"

namespace Morvane {

// A horizontal slider: a handle that moves over a track painted by the
// panel background. Its position is a whole number of pixels 0 ... range,
// where range = the control's width minus the handle's; the normalised
// value is position / range.
class HSliderControl : public qor::Control {
public:
    // A negative default position disables the reset gestures; one past
    // the end of the track resets to the end.
    HSliderControl(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, qor::MaskView handle, std::int32_t default_position);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override;
    void on_drop(std::uint32_t payload) override;

    // The editor's setter (no notifications): the nearest whole pixel.
    void set_value(double value);
    double value() const;
    float position() const { return position_; }
    std::int32_t range() const { return range_; }
    bool dragging() const { return dragging_; }
    bool highlighted() const { return drop_.highlighted(); }

    void set_drop_callback(DropCallback callback) { drop_.on_drop = std::move(callback); }
    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }
    void set_tooltip_callback(TooltipCallback callback) { tooltip_ = std::move(callback); }
    void set_leave_callback(Callback callback) { drop_.on_leave = std::move(callback); }

private:
    void reset();
    void show_tooltip(bool anchored);

    gestures::DropTarget drop_{*this};
    Callback right_click_;
    std::uint32_t id_;
    float position_ = 0.0f;
    std::int32_t default_position_;
    std::int32_t drag_start_x_ = 0;
    float drag_start_position_ = 0.0f;
    qor::MaskView handle_;
    std::int32_t range_;
    bool dragging_ = false;
    TooltipCallback tooltip_;
};

} // namespace Morvane
