#include "widgets/displays/wave_display.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/stroke_path.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

namespace {

constexpr std::uint32_t kWaveLit = 0xFF5FE3D8;
constexpr std::uint32_t kWaveDim = 0xFF62666D;
constexpr std::uint32_t kAreaToggledLit = 0xFF5FE3D8;
constexpr std::uint32_t kAreaToggledDim = 0xFF62666D;
constexpr std::uint32_t kAreaLit = 0xFF212C31;
constexpr std::uint32_t kAreaDim = 0xFF26272A;
constexpr std::uint32_t kIconBackground = 0xFF000000;
// Point i shows the middle of the i-th 32-sample stretch of the table.
constexpr std::size_t kStride = WaveDisplay::kTableSize / WaveDisplay::kPoints;
constexpr std::size_t kOffset = kStride / 2;
// A sample no oscillator should make still draws: one that is no number sits
// on the middle line, and one beyond this many times full scale is drawn at
// it, long past the widget's edge, where the stroke's arithmetic stays finite.
constexpr float kFarthestSample = 64.0f;

float drawable(float sample) {
    return std::isnan(sample) ? 0.0f : std::clamp(sample, -kFarthestSample, kFarthestSample);
}

} // namespace

WaveDisplay::WaveDisplay(std::uint32_t id, qor::Editor& editor, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, qor::MaskView untoggled_icon,
                         qor::MaskView toggled_icon)
    : Control(editor, x, y, width, height), id_(id), icons_{untoggled_icon, toggled_icon} {
    rows_.fill(static_cast<float>(height / 2));
    qor::set_widget_line(stroker_);
    stroker_.reserve(kPoints, 1);
    make_room();
}

// Room for the outlines of any wave within full scale, so that showing a
// new one never touches the heap: between any two points the wave may run
// across the widget's height; the area's edges run along the points, to
// the middle line and back along it; the line's outline is the wave on both
// sides with a bevel at each point (as long as the line is wide); the walk
// looks ahead by its longest edge. All in device pixels of the zoom.
void WaveDisplay::make_room() {
    const auto width = static_cast<std::int32_t>(std::ceil(this->width() * map_.factor));
    const auto height = static_cast<std::int32_t>(std::ceil(this->height() * map_.factor));
    const auto across = static_cast<std::size_t>(width);
    const auto rows = static_cast<std::size_t>(kPoints * height);
    const auto look_ahead = static_cast<std::size_t>(2 * std::max(width, height) + 3);
    const auto line = static_cast<std::int32_t>(std::ceil(map_.factor));   // the stroke's width, in its 100 % widths
    const auto bevel = static_cast<std::size_t>(line);
    area_.reserve(2 * across + rows + kPoints + 2 + look_ahead, width + 2 * line, height + 2 * line);
    line_.reserve(2 * (across + rows + 2 * kPoints * bevel) + look_ahead, width + 4 * line, height + 4 * line);
}

void WaveDisplay::set_wave(std::span<const float> table, bool clickable) {
    clickable_ = clickable;
    if (table.size() >= kTableSize) {
        const std::int32_t middle = height() / 2;
        const float swing = static_cast<float>(middle - 2);
        for (std::size_t i = 0; i < kPoints; ++i)
            rows_[i] = static_cast<float>(middle) - drawable(table[kStride * i + kOffset]) * swing;
        dirty_ = true;
    }
    invalidate();
}

void WaveDisplay::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    invalidate();
}

void WaveDisplay::set_toggled(bool toggled) {
    if (toggled == toggled_) return;
    toggled_ = toggled;
    invalidate();
}

void WaveDisplay::clear_toggle() { set_toggled(false); }

void WaveDisplay::rebuild() {
    dirty_ = false;
    const float w = static_cast<float>(width());
    const float middle = static_cast<float>(height() / 2);
    for (std::size_t i = 0; i < kPoints; ++i)
        outline_[i] = map_({static_cast<float>(i) * w / static_cast<float>(kPoints - 1), rows_[i]});
    outline_[kPoints] = map_({w, middle});
    outline_[kPoints + 1] = map_({0.0f, middle});

    // A wave that runs far off the widget is cut a widget's height beyond
    // its edges, so its outline stays small; one nearer is drawn whole.
    const std::int32_t margin = height();
    const float lowest = static_cast<float>(-margin), highest = static_cast<float>(height() + margin);
    const bool far = std::any_of(rows_.begin(), rows_.end(), [=](float r) { return r < lowest || r > highest; });
    auto clip = [&](qor::Rasterizer& cells) {
        if (far)
            cells.set_clip_box(map_.subpixel_x(-margin), map_.subpixel_y(-margin), map_.subpixel_x(width() + margin),
                               map_.subpixel_y(height() + margin));
        else cells.reset_clipping();
    };
    area_.reset();
    clip(area_);
    qor::PolylinePath area(outline_, true);
    qor::add_path(area_, area);
    area_.sort();

    line_.reset();
    clip(line_);
    stroker_.set_width(map_.length(2.0f));
    qor::PolylinePath wave(std::span<const qor::PathPoint>(outline_.data(), kPoints));
    qor::add_stroke(line_, stroker_, wave);
    line_.sort();
}

void WaveDisplay::draw(qor::Canvas canvas, qor::Rect clip) {
    if (const DeviceMap map = DeviceMap::of(canvas); map != map_) {
        map_ = map;
        make_room();
        dirty_ = true;
    }
    if (dirty_) rebuild();
    const std::uint32_t area = toggled_ ? (enabled_ ? kAreaToggledLit : kAreaToggledDim)
                                        : (enabled_ ? kAreaLit : kAreaDim);
    area_.render_aliased(canvas, &clip, area);
    line_.render(canvas, &clip, enabled_ ? kWaveLit : kWaveDim);
    if (hovered_ && clickable_ && enabled_) draw_icon(canvas);
}

// A black square in the middle with the icon of the current state centred in it.
void WaveDisplay::draw_icon(const qor::Canvas& canvas) const {
    const std::int32_t x = (width() - kIconSquare) / 2;
    const std::int32_t y = (height() - kIconSquare) / 2;
    qor::fill_rect(canvas, {x, y, x + kIconSquare, y + kIconSquare}, kIconBackground);
    const qor::MaskView& icon = icons_[toggled_ ? 1 : 0];
    if (!icon.bytes) return;
    const std::int32_t w = std::min(qor::layout_width(icon), kIconSquare);
    const std::int32_t h = std::min(qor::layout_height(icon), kIconSquare);
    qor::draw_mask(canvas, icon, 0, 0, x + (kIconSquare - w) / 2, y + (kIconSquare - h) / 2, w, h, kWaveLit);
}

void WaveDisplay::on_mouse_down(std::int32_t, std::int32_t, qor::MouseFlags) {
    if (!clickable_ || !enabled_) return;
    // The state flips before the editor is told, so a handler that asks toggled() gets the new
    // value.
    toggled_ = !toggled_;
    invalidate();
    editor.control_changed(id_);
}

void WaveDisplay::on_mouse_move(std::int32_t, std::int32_t, qor::MouseFlags) {
    // Only the first move after entering repaints; later ones change nothing on screen.
    if (hovered_) return;
    hovered_ = true;
    invalidate();
}

void WaveDisplay::on_mouse_leave() {
    if (!hovered_) return;
    hovered_ = false;
    invalidate();
}

} // namespace Morvane
