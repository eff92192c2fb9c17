#pragma once

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/view_parts.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// A modulation source handle: pressing it starts a drag carrying the
// source, which a control takes as a new routing when it is dropped there.
// It shows the frame of its state (0 ... 10) of an 11-frame icon strip, and
// the grip, frame 0, while the pointer is on it; releasing it on itself
// reports a click unless the state is 0.
class ModSourceWidget : public qor::Control {
public:
    static constexpr int kFrames = 11;
    static constexpr std::uint32_t kIconColour = 0xFF90B9BF;

    // The widget is one frame wide (strip width / 11) and as high as the strip.
    ModSourceWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, qor::MaskView icon_strip,
                    std::uint32_t payload);

    // The editor's setter: no notification.
    // What a drag from a source icon strip shows under the pointer: the
    // grip of frame 0 without its top row (empty for a strip too small).
    static qor::MaskView drag_image(const qor::MaskView& strip);

    void set_state(int frame);
    int state() const { return state_; }
    std::uint32_t payload() const { return payload_; }
    bool hovered() const { return hovered_; }

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

    Callback click_callback;

private:
    std::int32_t frame_width() const { return qor::layout_width(strip_) / kFrames; }

    qor::MaskView strip_;
    std::uint32_t payload_;
    int state_ = 0;
    bool hovered_ = false;
};

} // namespace Morvane
