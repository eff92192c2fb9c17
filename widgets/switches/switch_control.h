#pragma once

#include <cstdint>

#include "framework/gui/control.h"

namespace Morvane {

// A vertical switch of n positions, each shown by its label from a strip
// (labels stacked vertically); the selected label is lit. A press picks the
// position under it.
class SwitchControl : public qor::Control {
public:
    SwitchControl(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t id, qor::MaskView label_strip, std::int32_t position_count);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    std::int32_t selected() const { return selected_; }
    // Shows a position the user did not pick: no notification.
    void set_selected(std::int32_t position);

private:
    std::uint32_t id_;
    qor::MaskView label_strip_;
    std::int32_t position_count_;
    std::int32_t selected_ = 0;
};

} // namespace Morvane
