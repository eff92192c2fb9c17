/*
 * Draws an envelope as four curve segments over three vertical guide lines. set_envelope stores
 * the parameters and marks the outline dirty; the next draw rebuilds it into cells_, which later
 * repaints reuse until the envelope or the canvas's device map changes. stops() gives the
 * segments' x positions to both the guides and the curve, which keeps them aligned. The path is
 * mapped to device pixels before it is stroked, so map_ must match the canvas before rebuild runs.
 */
#include "widgets/shapes/adsr_view.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/pixels.h"
#include "framework/gui/stroke_path.h"
#include "framework/gui/view_parts.h"
#include "widgets/shapes/envelope_curve.h"

namespace Morvane {

namespace {

// Four unjoined strokes: attack, decay, the sustain line and release.
class EnvelopeOutline {
public:
    EnvelopeOutline(const EnvelopeCurve* parts, int count) : parts_(parts), count_(count) {}
    void rewind() {
        part_ = 0;
        // Reads the first part without a check, so count must be at least 1, and the array must
        // outlive this object, which keeps just a pointer to it.
        current_ = parts_[0];
        current_.rewind();
    }
    unsigned next_vertex(float* x, float* y) {
        while (part_ < count_) {
            const unsigned cmd = current_.next_vertex(x, y);
            if (cmd != qor::path_cmd::stop) return cmd;
            // The end of one curve is not passed on; the loop goes straight to the next curve's
            // first vertex, and stop is returned after the last.
            if (++part_ < count_) {
                current_ = parts_[part_];
                current_.rewind();
            }
        }
        return qor::path_cmd::stop;
    }

private:
    const EnvelopeCurve* parts_;
    int count_;
    int part_ = 0;
    EnvelopeCurve current_{0, 0, 0, 0, 0.5f};
};

std::int32_t round_half_away(float v) { return static_cast<std::int32_t>(std::lround(v)); }

} // namespace

ADSRView::ADSRView(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : Control(editor, x, y, width, height) {
    qor::set_widget_line(stroker_);
    stroker_.reserve(4 * envelope_curve::kPoints, 4);
    make_room();
}

// Room for the four curves at their longest, so turning the knobs never
// touches the heap: together they cross the widget once and each runs down
// it at most once on either side, plus their joins and the walk's
// look-ahead, in device pixels of the zoom (the joins grow with the line).
void ADSRView::make_room() {
    const auto w = static_cast<std::int32_t>(std::ceil(width() * map_.factor));
    const auto h = static_cast<std::int32_t>(std::ceil(height() * map_.factor));
    const auto joins = static_cast<std::int32_t>(std::ceil(map_.factor));
    // At 200 x 100 and a factor of 1.5, w is 300, h is 150 and joins is 2, which reserves 4448
    // cells over 304 x 154.
    cells_.reserve(static_cast<std::size_t>(4 * w + 8 * h + 1024 * joins), w + 2 * joins, h + 2 * joins);
}

void ADSRView::set_envelope(float attack, float decay, float sustain, float release, float attack_curve,
                            float decay_curve) {
    attack_ = attack;
    decay_ = decay;
    sustain_ = sustain;
    release_ = release;
    attack_shape_ = 0.05f + 0.9f * attack_curve;
    // Runs opposite to the attack: a curve of 0 gives 0.95 and 1 gives 0.05. The release uses this
    // shape too.
    decay_shape_ = 0.95f - 0.9f * decay_curve;
    dirty_ = true;
    invalidate();
}

ADSRView::Stops ADSRView::stops() const {
    const float w = static_cast<float>(width());
    // The sustain line has a fixed length of one unit. At width 202 with attack 1, decay 0.5 and
    // release 1.5, a unit is 200 / 4 = 50 and the stops are 51, 76, 126 and 201.
    const float unit = std::min(160.0f, (w - 2.0f) / (attack_ + decay_ + 1.0f + release_));
    Stops s;
    s.attack = attack_ * unit + 1.0f;
    s.decay = s.attack + decay_ * unit;
    s.sustain = s.decay + unit;
    s.release = s.sustain + release_ * unit;
    return s;
}

void ADSRView::rebuild() {
    const Stops s = stops();
    const float h = static_cast<float>(height());
    // Sustain 1 lies at y = 1 and sustain 0 at h - 1, leaving a pixel for half of the 2-pixel
    // line.
    const float ys = (h - 2.0f) - sustain_ * (h - 2.0f) + 1.0f;
    const EnvelopeCurve parts[] = {
        {1.0f, h - 1.0f, s.attack, 1.0f, attack_shape_},
        {s.attack, 1.0f, s.decay, ys, decay_shape_},
        {s.decay, ys, s.sustain, ys, 0.5f},
        {s.sustain, ys, s.release, h - 1.0f, decay_shape_},
    };
    EnvelopeOutline outline(parts, 4);
    DevicePath device(outline, map_);
    cells_.reset();
    stroker_.set_width(map_.length(2.0f));
    qor::add_stroke(cells_, stroker_, device);
    cells_.sort();
    dirty_ = false;
}

void ADSRView::draw(qor::Canvas canvas, qor::Rect clip) {
    const Stops s = stops();
    const std::int32_t top = std::max(clip.top, 0), bottom = std::min(clip.bottom, qor::layout_height(canvas));
    for (float stop : {s.attack, s.decay, s.sustain}) {
        const std::int32_t x = round_half_away(stop);
        qor::fill_rect(canvas, {std::max(x - 1, 0), top, std::min(x + 1, qor::layout_width(canvas)), bottom},
                       kGuideColour);
    }
    // The zoom is learned from the canvas, so a change is handled before the dirty test to have
    // the outline rebuilt in this same draw.
    if (const DeviceMap map = DeviceMap::of(canvas); map != map_) {
        map_ = map;
        make_room();
        dirty_ = true;
    }
    if (dirty_) rebuild();
    cells_.render(canvas, &clip, kCurveColour);
}

} // namespace Morvane
