#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "framework/gui/control.h"
#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "widgets/common/device_path.h"

namespace Morvane {

// An oscillator's waveform: 64 points of its table as an area against the
// middle line with the wave stroked on top. When the oscillator allows it,
// a click toggles one of its options (which one is the editor's); the icon
// of the current state shows under the pointer. Its room for the outlines
// is made at construction: showing a wave within full scale never touches
// the heap. The outlines are rasterised at the zoom of the canvas drawn
// into; a new zoom rebuilds them and makes room for them once.
class WaveDisplay : public qor::Control {
public:
    static constexpr int kPoints = 64;
    static constexpr std::size_t kTableSize = 2048;
    static constexpr std::int32_t kIconSquare = 24;

    WaveDisplay(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, qor::MaskView untoggled_icon, qor::MaskView toggled_icon);

    // table holds 2048 samples in -1 ... 1; a shorter one leaves the wave as it was.
    void set_wave(std::span<const float> table, bool clickable);
    void set_enabled(bool enabled);
    // The editor's setters: no notification.
    void set_toggled(bool toggled);
    void clear_toggle();

    bool toggled() const { return toggled_; }
    bool enabled() const { return enabled_; }
    bool hovered() const { return hovered_; }
    bool clickable() const { return clickable_; }
    std::uint32_t id() const { return id_; }
    // The pixel row of point i (0 ... 63).
    float row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

private:
    void rebuild();
    void make_room();
    void draw_icon(const qor::Canvas& canvas) const;

    std::uint32_t id_;
    qor::MaskView icons_[2];   // untoggled, toggled
    std::array<float, kPoints> rows_{};
    // The points, then the two ends of the middle line closing the area.
    std::array<qor::PathPoint, kPoints + 2> outline_{};
    qor::Stroker stroker_;   // kept so its buffers are reused
    qor::Rasterizer area_;
    qor::Rasterizer line_;
    DeviceMap map_;   // the outlines' device pixels
    bool dirty_ = true;
    bool enabled_ = true;
    bool toggled_ = false;
    bool hovered_ = false;
    bool clickable_ = false;
};

} // namespace Morvane
