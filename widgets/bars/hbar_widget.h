#pragma once

#include <cstdint>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// A bipolar amount bar, -1 ... 1: positive amounts grow from the left,
// negative ones from the right, with the amount (times a display scale)
// and its unit written over it. A press jumps to the pointer (not with
// Shift); dragging moves the amount by the distance, four times finer with
// Shift. It reports edits through its change callback only.
class HBarWidget : public qor::Control {
public:
    static constexpr std::int32_t kHeight = 20;
    // Beyond this magnitude the bar reaches under the text, which turns dark.
    static constexpr float kTextOverBar = 0.7f;

    HBarWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, const qor::BitmapFont& font);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;

    // The editor's setters (no notification). unit must outlive the widget;
    // a scale of 0 or one that is not finite throws std::invalid_argument.
    void set_display_value(float display);
    void set_scale_and_unit(float scale, const char* unit);
    void set_change_callback(Callback callback) { change_ = std::move(callback); }

    float value() const { return value_; }
    float display_value() const { return value_ * scale_; }
    bool dragging() const { return dragging_; }

private:
    // The width the bar moves over, between the frame and a pixel of padding.
    std::int32_t track() const { return width() - 4; }
    void take(float value);

    Callback change_;
    const qor::BitmapFont* font_;
    float scale_ = 1.0f;
    const char* unit_ = "";
    float value_ = 0.0f;
    bool dragging_ = false;
    std::int32_t last_x_ = 0;
};

} // namespace Morvane
