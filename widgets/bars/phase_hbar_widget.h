#pragma once

#include <cstdint>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/modulatable_control.h"
#include "widgets/gestures/drop_target.h"

namespace Morvane {

// A start-phase bar, 0 ... 360 degrees, where 360 means a free-running
// phase ("Free"). Dragging snaps to quarter turns (fine, by degrees, with
// Shift); the wheel steps through the quarter turns. An optional indicator
// under the bar shows the modulation range.
class PhaseHBarWidget : public qor::Control, public IModulatableControl {
public:
    static constexpr int kFree = 360;
    // The bar's track; the editor makes the widget 82 x 24 with the indicator row at 24.
    static constexpr std::int32_t kTrack = 80;

    PhaseHBarWidget(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t indicator_row, const qor::BitmapFont& font);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps) override;
    void on_mouse_leave() override;
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override;
    void on_drop(std::uint32_t payload) override;

    void set_modulation_range(float lo, float hi) override;
    // The editor's setter (no notification).
    void set_phase(int phase);
    void set_show_indicator(bool show);
    int phase() const { return phase_; }
    bool highlighted() const { return drop_.highlighted(); }
    bool dragging() const { return dragging_; }

    void set_drop_callback(DropCallback callback) { drop_.on_drop = std::move(callback); }
    void set_right_click_callback(Callback callback) { right_click_ = std::move(callback); }

private:
    // A user edit, limited to 0 ... 360 and reported when it changed.
    void take(int phase);

    gestures::DropTarget drop_{*this};
    Callback right_click_;
    std::int32_t indicator_row_;
    std::uint32_t id_;
    bool show_indicator_ = false;
    const qor::BitmapFont* font_;
    int phase_ = 0;
    std::int32_t drag_start_x_ = 0;
    int drag_start_phase_ = 0;
    bool dragging_ = false;
    float lo_ = 0.0f;
    float hi_ = 0.0f;
};

} // namespace Morvane
