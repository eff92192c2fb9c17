#pragma once

#include <array>
#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/images.h"

namespace Morvane {

// Sixteen harmonic amplitude bars over a strip of polarity cells. Dragging
// across the bars draws their levels; a press on a polarity cell flips it and
// dragging on along the strip gives every crossed bar that polarity. A fast
// drag reaches the bars the pointer jumped over too. An
// amplitude keeps its polarity in its sign bit, down to 1e-20, never 0.
class HarmonicsEditor : public qor::Control {
public:
    static constexpr int kBars = 16;
    static constexpr std::int32_t kBarWidth = 39;
    static constexpr std::int32_t kWidth = kBars * kBarWidth;   // 624
    static constexpr std::int32_t kStrip = 24;                   // the polarity strip at the bottom
    static constexpr float kSmallest = 1e-20f;
    static constexpr std::uint32_t kBackground = 0xFF000000;
    static constexpr std::uint32_t kLit = 0xFF5FE3D8;
    static constexpr std::uint32_t kUnlit = 0xFF212C31;
    static constexpr int kNone = 255;

    // icon: the polarity sign drawn into a hovered cell.
    HarmonicsEditor(std::uint32_t id, qor::Editor& editor, qor::MaskView icon, std::int32_t x, std::int32_t y,
                    std::int32_t height);

    // The editor's access: no notifications.
    void set_amplitudes(const std::array<float, kBars>& amplitudes);
    const std::array<float, kBars>& amplitudes() const { return amplitudes_; }
    int hovered_bar() const { return hovered_; }

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

private:
    enum class Mode : std::uint8_t { None, Amplitude, MakePositive, MakeNegative };

    std::int32_t level_rows() const { return height() - kStrip; }
    void apply(int bar, std::int32_t y);

    std::uint32_t id_;
    qor::MaskView icon_;
    std::array<float, kBars> amplitudes_{};
    int hovered_ = kNone;
    Mode mode_ = Mode::None;
    int last_bar_ = 0;          // where the drag was at the last event
    std::int32_t last_y_ = 0;
};

} // namespace Morvane
