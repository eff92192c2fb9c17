#include "widgets/knobs/mod_knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/common/palette.h"

namespace Morvane {

namespace {

// The ring's geometry in the 48 x 48 control of the 36-pixel knob strip:
// it sweeps 280 degrees clockwise from the lower left through the top.
constexpr double kCentre = 24.0;
constexpr double kInnerRadius = 20.5;
constexpr double kOuterRadius = 24.0;
constexpr double kStartDegrees = 40.0;
constexpr double kSweepDegrees = 280.0;

double ring_angle(double t) {
    return (kStartDegrees + kSweepDegrees * t) * (2.0 * std::numbers::pi / 360.0);
}

// A point of the ring in 1/256 device pixel, halves rounded away from zero.
void ring_point(qor::Rasterizer& ring, const DeviceMap& map, double radius, double angle, bool move) {
    const std::int32_t x = static_cast<std::int32_t>(std::lround(map.map_x(kCentre - radius * std::sin(angle)) * 256.0));
    const std::int32_t y = static_cast<std::int32_t>(std::lround(map.map_y(kCentre + radius * std::cos(angle)) * 256.0));
    if (move)
        ring.move_to(x, y);
    else
        ring.line_to(x, y);
}

} // namespace

ModKnob::ModKnob(std::uint32_t id, qor::Editor& editor, const Knob::Style& style, std::int32_t x, std::int32_t y,
                 double default_value)
    : Control(editor, x - kMargin, y - kMargin, 0, 0),
      knob_(id, editor, kMargin, kMargin, style.frames, *style.strip, style.colour, default_value) {
    bounds.right = x + knob_.width() + kMargin;
    bounds.bottom = y + knob_.height() + kMargin;
    knob_.parent = this;
    knob_.set_change_callback([this] { mark_ring_dirty(); });
    // The knob's leave callback hides its tooltip; the ring holds the
    // gesture, so it passes the leave on.
    drop_.on_leave = [this] { knob_.on_mouse_leave(); };
}

void ModKnob::mark_ring_dirty() {
    ring_dirty_ = true;
    invalidate();
}

void ModKnob::set_value(double value) {
    knob_.set_value(value);
    mark_ring_dirty();
}

void ModKnob::set_modulation_range(float lo, float hi) {
    if (hi - lo > kVisibleRange) {
        const double mid = (static_cast<double>(lo) + hi) * 0.5;
        lo_ = std::min<double>(lo, mid - kMinimumRing / 2);
        hi_ = std::max<double>(hi, mid + kMinimumRing / 2);
    } else {
        lo_ = hi_ = 0.0;
    }
    mark_ring_dirty();
}

void ModKnob::rebuild_ring() {
    ring_dirty_ = false;
    ring_.reset();
    ring_shown_ = false;
    if (drop_.highlighted()) {
        ring_t0_ = 0.0;
        ring_t1_ = 1.0;
        ring_colour_ = palette::kHighlight;
    } else if (hi_ - lo_ > kVisibleRange) {
        const double value = knob_.value();
        ring_t0_ = std::max(0.0, value + lo_);
        ring_t1_ = std::min(1.0, value + hi_);
        ring_colour_ = palette::kModulation;
    } else {
        return;
    }
    // A range that lies wholly past an end of the sweep shows nothing.
    if (ring_t1_ <= ring_t0_) return;
    ring_shown_ = true;
    const int n = static_cast<int>(std::floor((ring_t1_ - ring_t0_) * 24.0 + 4.0));
    const double a0 = ring_angle(ring_t0_);
    const double a1 = ring_angle(ring_t1_);
    ring_point(ring_, map_, kInnerRadius, a0, true);
    for (int i = 1; i <= n; ++i) ring_point(ring_, map_, kInnerRadius, a0 + (a1 - a0) * i / n, false);
    ring_point(ring_, map_, kOuterRadius, a1, false);
    for (int i = 1; i <= n; ++i) ring_point(ring_, map_, kOuterRadius, a1 + (a0 - a1) * i / n, false);
    ring_.close_polygon();
    ring_.sort();
}

void ModKnob::draw(qor::Canvas canvas, qor::Rect clip) {
    if (const DeviceMap map = DeviceMap::of(canvas); map != map_) {
        map_ = map;
        ring_dirty_ = true;
    }
    if (ring_dirty_) rebuild_ring();
    if (ring_shown_) ring_.render(canvas, &clip, ring_colour_);
    knob_.paint_frame(canvas, kMargin, kMargin);
}

void ModKnob::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    knob_.on_mouse_down(x - kMargin, y - kMargin, flags);
    // The whole control holds the gesture, so the release and a drop that
    // follows land here rather than on the inner knob.
    if (knob_.pressed()) capture_mouse();
}

void ModKnob::on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    knob_.on_double_click(x - kMargin, y - kMargin, flags);
}

void ModKnob::on_mouse_up(std::int32_t x, std::int32_t y) {
    knob_.on_mouse_up(x - kMargin, y - kMargin);
}

void ModKnob::on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    knob_.on_mouse_move(x - kMargin, y - kMargin, flags);
}

void ModKnob::on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t key_state, std::int32_t steps) {
    knob_.on_mouse_wheel(x - kMargin, y - kMargin, key_state, steps);
}

void ModKnob::on_mouse_leave() {
    drop_.leave();
    ring_dirty_ = true;
}

void ModKnob::on_drag_over(std::int32_t, std::int32_t, std::uint32_t) {
    if (drop_.drag_over()) ring_dirty_ = true;
}

void ModKnob::on_drop(std::uint32_t payload) {
    ring_dirty_ = true;
    drop_.drop(payload);
}

} // namespace Morvane
