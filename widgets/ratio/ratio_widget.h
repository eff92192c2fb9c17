#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/images.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/modulatable_control.h"

namespace Morvane {

// A frequency ratio 0.001 ... 16.000 held in thousandths and drawn with
// three decimals from a strip of the digits 0 ... 9 side by side. The
// column under the pointer picks the digit a drag or the wheel changes
// (the integer part, tenths, hundredths or thousandths); the integer and
// the fraction part take separate modulation drops.
class RatioWidget : public qor::Control, public IModulatableControl {
public:
    static constexpr std::int32_t kWidth = 76;
    static constexpr std::int32_t kHeight = 28;
    static constexpr int kUnity = 1000;
    static constexpr int kHighest = 16000;

    enum class Part { none = 0, integer = 1, fraction = 2 };

    RatioWidget(std::uint32_t id, qor::Editor& editor, const qor::MaskImage& digits, std::int32_t x,
                std::int32_t y);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps) override;
    void on_mouse_leave() override;
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override;
    void on_drop(std::uint32_t payload) override;

    void set_modulation_range(float lo, float hi) override;
    // The editor's setter (no notification): the ratio, kept to 0.001 ... 16.
    void set_value(double ratio);
    int value() const { return value_; }
    float range_lo() const { return lo_; }
    float range_hi() const { return hi_; }
    Part active_part() const { return active_part_; }
    int drag_step() const { return drag_step_; }
    bool dragging() const { return dragging_; }
    // The step (1000, 100, 10 or 1) that the digit under column x changes.
    int step_at(std::int32_t x) const;
    // The left edge of digit i, counted from the right (thousandths = 0).
    std::int32_t digit_x(int i) const;

    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }
    void set_integer_drop_callback(DropCallback callback) { integer_drop_ = std::move(callback); }
    void set_fraction_drop_callback(DropCallback callback) { fraction_drop_ = std::move(callback); }
    void set_tooltip_callback(TooltipCallback callback) { tooltip_ = std::move(callback); }
    void set_leave_callback(Callback callback) { leave_ = std::move(callback); }

private:
    Part part_at(std::int32_t x) const;
    // A user edit, limited to the range; reported (with the tooltip, anchored
    // or not) when it changed.
    void take(int value, bool anchored);
    void clear_fraction();
    void show_tooltip(bool anchored);

    Callback right_click_;
    DropCallback integer_drop_;
    DropCallback fraction_drop_;
    std::uint32_t id_;
    const qor::MaskImage* strip_;
    std::int32_t digit_width_;
    int value_ = kUnity;
    float lo_ = 0.0f;
    float hi_ = 0.0f;
    int drag_start_value_ = 0;
    std::int32_t drag_start_y_ = 0;
    int drag_step_ = 0;
    Part active_part_ = Part::none;
    bool dragging_ = false;
    TooltipCallback tooltip_;
    Callback leave_;
};

} // namespace Morvane
