/*
 * Keeps one amount in value_ within -1 ... 1 and applies the display scale where a number is shown
 * or set. Mouse edits pass through take(), which clamps, repaints and then notifies; the setters
 * store and repaint silently. A press sets dragging_ and last_x_, each move consumes the distance
 * since last_x_, and the release ends the drag.
 */
#include "widgets/bars/hbar_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "framework/gui/pixels.h"
#include "widgets/bars/one_decimal.h"
#include "widgets/common/palette.h"
#include "widgets/gestures/fine_drag.h"
#include "widgets/gestures/notify.h"
#include "widgets/gestures/press.h"

namespace Morvane {

namespace {

constexpr std::int32_t kTextInset = 8;
constexpr std::int32_t kTextTop = 2;

// Text, unit and the space between them.
constexpr std::size_t kTextRoom = 64;

} // namespace

HBarWidget::HBarWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                       const qor::BitmapFont& font)
    : Control(editor, x, y, width, kHeight), font_(&font) {}

void HBarWidget::set_display_value(float display) {
    if (display == value_ * scale_) return;
    value_ = std::clamp(display / scale_, -1.0f, 1.0f);
    invalidate();
}

void HBarWidget::set_scale_and_unit(float scale, const char* unit) {
    // Checked before anything is stored, so a throw leaves the old scale and unit in place.
    if (scale == 0.0f || !std::isfinite(scale)) throw std::invalid_argument("HBarWidget: the display scale must be finite and not 0");
    scale_ = scale;
    unit_ = unit ? unit : "";
    invalidate();
}

void HBarWidget::draw(qor::Canvas canvas, qor::Rect) {
    const std::int32_t w = width();
    qor::fill_rect(canvas, {1, 1, w - 1, kHeight - 1}, palette::kInk);
    qor::draw_frame(canvas, 0, 0, w, kHeight);
    if (value_ >= 0.0f) {
        const auto g = static_cast<std::int32_t>(std::lround(value_ * static_cast<float>(track())));
        qor::fill_rect(canvas, {2, 2, g + 2, kHeight - 2}, palette::kBar);
    } else {
        // g is where the bar starts: at width 104 the track is 100, so -0.25 gives 75 and fills 25
        // pixels from x 77.
        const auto g = static_cast<std::int32_t>(std::lround(static_cast<float>(track()) * (value_ + 1.0f)));
        qor::fill_rect(canvas, {g + 2, 2, w - 2, kHeight - 2}, palette::kBar);
    }

    DecimalText number;
    const std::string_view digits = format_one_decimal(value_ * scale_, number);
    char text[kTextRoom];
    // A long unit is cut to fit: "12.3" and the space leave 59 bytes for it.
    const std::size_t unit_length = std::min(std::strlen(unit_), kTextRoom - digits.size() - 1);
    std::memcpy(text, digits.data(), digits.size());
    text[digits.size()] = ' ';
    std::memcpy(text + digits.size() + 1, unit_, unit_length);
    const std::string_view line(text, digits.size() + 1 + unit_length);

    // 0.5 puts light text on the right, 0.9 dark text on the left, -0.5 light on the left, -0.9
    // dark on the right.
    const bool short_bar = std::fabs(value_) <= kTextOverBar;
    const std::uint32_t colour = short_bar ? palette::kTextWarm : palette::kInk;
    std::int32_t x = kTextInset;
    // Where the bar leaves the right-hand side free, the text goes there.
    if ((value_ >= 0.0f) == short_bar) {
        const qor::TextExtent extent = qor::measure_text(*font_, line);
        x = extent.left + w - extent.right - kTextInset;
    }
    qor::draw_text_bytes(canvas, *font_, x, kTextTop, colour, line);
}

void HBarWidget::take(float value) {
    value_ = std::clamp(value, -1.0f, 1.0f);
    invalidate();
    // Runs last so that the callback reads the new amount; it also runs when the amount stayed the
    // same.
    gestures::call_if_set(change_);
}

void HBarWidget::on_mouse_down(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    // The bar has no right-click action: any press without Ctrl drags.
    if (gestures::classify_press(flags, {.ctrl_resets = true, .right_clicks = false}) == gestures::Press::reset) {
        take(0.0f);
        return;
    }
    dragging_ = true;
    last_x_ = x;
    float value = value_;
    // Without a track the pointer has no amount to point at.
    if (!flags.shift && track() > 0) {
        const float p = static_cast<float>(x - 2) / static_cast<float>(track());
        // Puts the bar's moving edge under the pointer: x 27 on a 100-pixel track gives 0.25, or
        // -0.75 if the amount was negative.
        value = value_ >= 0.0f ? p : p - 1.0f;
    }
    capture_mouse();
    take(value);
}

void HBarWidget::on_double_click(std::int32_t, std::int32_t, qor::MouseFlags flags) {
    if (gestures::double_click_resets(flags)) take(0.0f);
}

void HBarWidget::on_mouse_move(std::int32_t x, std::int32_t, qor::MouseFlags flags) {
    if (!dragging_ || x == last_x_ || track() <= 0) return;
    const float moved = static_cast<float>(x - last_x_) / static_cast<float>(track());
    // Moving the anchor each time lets a Shift change affect later movement only, and drops
    // overshoot at a limit.
    last_x_ = x;
    take(value_ + moved * static_cast<float>(gestures::drag_scale(flags.shift)));
}

void HBarWidget::on_mouse_up(std::int32_t, std::int32_t) {
    dragging_ = false;
    release_mouse();
}

} // namespace Morvane
