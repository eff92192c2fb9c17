#pragma once

#include <cstdint>
#include <utility>

#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"
#include "widgets/painters/painter_types.h"

namespace Morvane {

// An on/off button drawn by one of two skin painters. Any press flips it;
// the change goes to the toggle callback when one is set, otherwise to the
// editor as control_changed.
class ToggleButton : public qor::Control {
public:
    // The painters are called with the offset as their position.
    template <class OffPainter, class OnPainter>
    ToggleButton(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::uint32_t id, OffPainter&& off, OnPainter&& on, qor::Point offset = {})
        : Control(editor, x, y, width, height), id_(id),
          painters_{std::forward<OffPainter>(off), std::forward<OnPainter>(on)}, offset_(offset) {}

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    bool state() const { return state_; }
    // Shows a state the user did not make: no notification.
    void set_state(bool state);
    std::uint32_t id() const { return id_; }

    Callback toggle_callback;

private:
    std::uint32_t id_;
    PointPainter painters_[2];   // off, on
    qor::Point offset_;
    bool state_ = false;
};

} // namespace Morvane
