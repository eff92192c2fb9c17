#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/view_parts.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/modulatable_control.h"
#include "widgets/gestures/drop_target.h"

namespace Morvane {

// A bipolar slider drawn from its track mask: a bar grows from the centre
// to the position, and a thin bar under the track shows the modulation
// range. The position is a whole pixel 0 ... range (the track's width) and
// follows the pointer directly; its default is the centre.
class PanSliderControl : public qor::Control, public IModulatableControl {
public:
    // Rows below the track that hold the modulation bar.
    static constexpr std::int32_t kModulationGap = 2;
    static constexpr std::int32_t kModulationRows = 4;

    // The control is as wide as the track and leaves room for the modulation bar under it.
    PanSliderControl(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, qor::MaskView track);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override;
    void on_drop(std::uint32_t payload) override;

    void set_modulation_range(float lo, float hi) override;
    // The editor's setter (no notifications): the nearest whole pixel.
    void set_value(double value);
    double value() const;
    std::int32_t position() const { return position_; }
    std::int32_t range() const { return qor::layout_width(track_); }
    bool dragging() const { return dragging_; }
    bool highlighted() const { return drop_.highlighted(); }

    void set_drop_callback(DropCallback callback) { drop_.on_drop = std::move(callback); }
    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }
    void set_tooltip_callback(TooltipCallback callback) { tooltip_ = std::move(callback); }
    void set_leave_callback(Callback callback) { drop_.on_leave = std::move(callback); }

private:
    // Moves to a position; true (with a repaint and a notification) when it changed.
    bool move_to(std::int32_t position);
    void reset();
    void show_tooltip(bool anchored);

    Callback right_click_;
    gestures::DropTarget drop_{*this};
    std::uint32_t id_;
    std::int32_t position_;
    qor::MaskView track_;
    bool dragging_ = false;
    float lo_ = 0.0f;
    float hi_ = 0.0f;
    TooltipCallback tooltip_;
};

} // namespace Morvane
