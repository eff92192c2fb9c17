#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/rasterizer.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/device_path.h"
#include "widgets/common/modulatable_control.h"
#include "widgets/gestures/drop_target.h"
#include "widgets/knobs/knob.h"

namespace Morvane {

// A knob inside a ring that shows the range over which modulation moves
// it, and that takes modulation-source drops. The inner knob sits 6 pixels
// in from every side and gets the mouse gestures; the ring's outline is
// rebuilt only when the range, the highlight or the value changed, and is
// otherwise re-rendered from the stored cells. The ring is rasterised at
// the zoom of the canvas drawn into.
class ModKnob : public qor::Control, public IModulatableControl {
public:
    static constexpr std::int32_t kMargin = 6;
    // Ranges narrower than this show no ring; wider ones are shown at least
    // kMinimumRing wide around their middle.
    static constexpr double kVisibleRange = 0.001;
    static constexpr double kMinimumRing = 0.02;

    // (x, y) is where the knob itself goes; the ring grows around it.
    ModKnob(std::uint32_t id, qor::Editor& editor, const Knob::Style& style, std::int32_t x, std::int32_t y,
            double default_value);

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
    void set_value(double value);
    void set_steps(std::uint64_t steps) { knob_.set_steps(steps); }

    void set_drop_callback(DropCallback callback) { drop_.on_drop = std::move(callback); }
    void set_right_click_callback(Callback callback) { knob_.set_right_click_callback(std::move(callback)); }
    void set_tooltip_callback(TooltipCallback callback) { knob_.set_tooltip_callback(std::move(callback)); }
    void set_leave_callback(Callback callback) { knob_.set_leave_callback(std::move(callback)); }

    double value() const { return knob_.value(); }
    const Knob& knob() const { return knob_; }
    bool highlighted() const { return drop_.highlighted(); }
    double range_lo() const { return lo_; }
    double range_hi() const { return hi_; }
    bool ring_dirty() const { return ring_dirty_; }
    // The ring's span on the sweep (0 ... 1) as last built; empty when none is shown.
    double ring_start() const { return ring_t0_; }
    double ring_end() const { return ring_t1_; }
    bool ring_shown() const { return ring_shown_; }

private:
    void mark_ring_dirty();
    void rebuild_ring();

    gestures::DropTarget drop_{*this};
    Knob knob_;
    bool ring_dirty_ = true;
    double lo_ = 0.0;
    double hi_ = 0.0;
    qor::Rasterizer ring_;
    DeviceMap map_;   // the ring's device pixels
    bool ring_shown_ = false;
    double ring_t0_ = 0.0;
    double ring_t1_ = 0.0;
    std::uint32_t ring_colour_ = 0;
};

} // namespace Morvane
