#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// A push button with an icon that lights up under the pointer. It clicks
// when the release reaches it: it does not capture the mouse, so a press
// dragged off (even back on again) is no click.
class Button : public qor::Control {
public:
    Button(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
           qor::MaskView icon, std::uint32_t normal_colour, std::uint32_t hover_colour);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

    bool hovered() const { return hover_; }

    Callback click_callback;

private:
    void set_hover(bool hover);

    qor::MaskView icon_;
    std::uint32_t colours_[2];   // normal, hover
    bool hover_ = false;
    bool pressed_ = false;
};

} // namespace Morvane
