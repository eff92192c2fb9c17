#include "widgets/displays/filter_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <utility>

#include "framework/gui/pixels.h"
#include "framework/gui/stroke_path.h"
#include "framework/gui/view_parts.h"

namespace Morvane {

namespace {

// 20 Hz times this per sample puts sample 127 at about 20 kHz.
constexpr double kSampleRatio = 1.0558982;
constexpr double kLowestHz = 20.0;
// The magnitude limits in decibels.
const double kMaxDb = 20.0 * std::log10(FilterGraph::kMaxMagnitude);
const double kMinDb = 20.0 * std::log10(FilterGraph::kMinMagnitude);
// How often a response's samples may cross the whole range: a resonant band
// rises and falls once, the EQ's bands less; a comb's teeth, sampled above
// a few times its cutoff, swing at nearly every sample, which a fine sweep
// of cutoffs and resonances finds adding up to fifteen full swings at most.
constexpr int kSmoothSwings = 2;
constexpr int kCombSwings = 19;

// The table is built on the first call and shared by all graphs. Its last entry, sample 128, is
// about 21.1 kHz.
const std::array<double, FilterGraph::kSamples>& sample_frequencies() {
    static const std::array<double, FilterGraph::kSamples> table = [] {
        std::array<double, FilterGraph::kSamples> f{};
        for (int n = 0; n < FilterGraph::kSamples; ++n)
            f[static_cast<std::size_t>(n)] = kLowestHz * std::pow(kSampleRatio, n);
        return f;
    }();
    return table;
}

// The path pipeline works in 1/256 pixel; rounding here keeps the area and
// the stroke on exactly the same points.
float to_grid(double v) { return static_cast<float>(std::round(v * 256.0) / 256.0); }

double limited_magnitude(std::complex<double> h) {
    const double m = std::abs(h);
    // NaN (a response that divides by zero) reads as silence.
    if (!(m >= FilterGraph::kMinMagnitude)) return FilterGraph::kMinMagnitude;
    // An infinite response ends here too, so rebuild() takes the logarithm of a value from 1e-4 to
    // 100 and gets -4 ... 2 decades.
    return std::min(m, FilterGraph::kMaxMagnitude);
}

} // namespace

FilterGraph::FilterGraph(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, int min_db, int max_db)
    : Control(editor, x, y, width, height), min_db_(min_db), max_db_(max_db) {
    qor::set_widget_line(stroker_);
    stroker_.reserve(kSamples, 1);
    sample_frequencies();   // built here rather than in the first paint
    for (Channel& c : channels_) make_room(c, kSmoothSwings);
}

// Room for a channel's outlines when its samples cross the whole magnitude
// range `swings` times: the area's edges run along the samples, to the 0 dB
// line and back along it; the curve's outline is the line on both sides
// with a bevel at each sample (as long as the line is wide); the walk looks
// ahead by its longest edge.
void FilterGraph::make_room(Channel& channel, int swings) {
    // The columns up to the last sample, past the right edge, and the rows
    // of the magnitude limits, each with the stroke, in device pixels.
    const double f = map_.factor;
    const auto line = static_cast<std::int32_t>(std::ceil(f));   // the stroke's width, in its 100 % widths
    const auto columns = static_cast<std::int32_t>(std::ceil((kSamples - 1) * width() * f / 127.0)) + 4 * line;
    const auto range = static_cast<std::int32_t>(std::ceil((y_of(kMinDb) - y_of(kMaxDb)) * f)) + 4 * line;
    const auto across = static_cast<std::size_t>(columns);
    const auto rows = static_cast<std::size_t>((swings + 2) * range);
    const auto look_ahead = static_cast<std::size_t>(2 * std::max(columns, range) + 3);
    const auto bevel = static_cast<std::size_t>(line);
    channel.fill.reserve(2 * across + rows + kSamples + 2 + look_ahead, columns, range);
    channel.curve.reserve(2 * (across + rows + 2 * kSamples * bevel) + look_ahead, columns, range);
}

double FilterGraph::sample_frequency(int n) {
    if (n < 0 || n >= kSamples) return std::numeric_limits<double>::quiet_NaN();
    return sample_frequencies()[static_cast<std::size_t>(n)];
}

FilterGraph::Channel* FilterGraph::find(int channel) {
    return channel == 0 || channel == 1 ? &channels_[static_cast<std::size_t>(channel)] : nullptr;
}

bool FilterGraph::channel_shown(int channel) const {
    return (channel == 0 || channel == 1) && channels_[static_cast<std::size_t>(channel)].shown;
}

// Only marks the channel; several changes between two paints cost a single rebuild.
void FilterGraph::changed(Channel& channel) {
    channel.dirty = true;
    invalidate();
}

void FilterGraph::set_filter(int channel, int type, double cutoff_hz, double resonance) {
    Channel* c = find(channel);
    if (!c) return;
    if (is_comb_type(type) && !c->comb_room) {
        make_room(*c, kCombSwings);
        c->comb_room = true;
    }
    c->response = filter_response(type, cutoff_hz, resonance);
    c->curve_colour = kDefaultCurve;
    c->fill_colour = kDefaultFill;
    c->curve_shown = true;
    c->fill_shown = true;
    changed(*c);
}

void FilterGraph::set_response(int channel, FilterResponse response, std::optional<std::uint32_t> curve,
                               std::optional<std::uint32_t> fill) {
    Channel* c = find(channel);
    if (!c) return;
    c->response = std::move(response);
    c->curve_colour = curve.value_or(kDefaultCurve);
    c->fill_colour = fill.value_or(kDefaultFill);
    c->curve_shown = true;
    // A curve colour alone asks for a bare curve over what is below.
    c->fill_shown = !(curve && !fill);
    changed(*c);
}

void FilterGraph::set_channel_shown(int channel, bool shown) {
    Channel* c = find(channel);
    // The shapes do not depend on this flag, so the channel is not marked dirty. One that changed
    // while hidden is still dirty and is rebuilt by the first draw that shows it.
    if (!c || c->shown == shown) return;
    c->shown = shown;
    invalidate();
}

double FilterGraph::sampled_db(int channel, int n) {
    Channel* c = find(channel);
    if (!c || n < 0 || n >= kSamples) return std::numeric_limits<double>::quiet_NaN();
    // This works for a hidden channel too. One that was never given a response is not dirty and
    // returns its initial 0 dB.
    if (c->dirty) rebuild(*c);
    return c->db[static_cast<std::size_t>(n)];
}

void FilterGraph::rebuild(Channel& channel) {
    channel.dirty = false;
    const double w = width();
    const double h = height();
    const double top_db = max_db_;
    // Pixels per decade of magnitude (20 dB).
    const double span = std::max(1, max_db_ - min_db_);
    const double rows_per_decade = 20.0 * h / span;
    const auto& frequencies = sample_frequencies();
    for (std::size_t n = 0; n < kSamples; ++n) {
        const double m =
            channel.response ? limited_magnitude(channel.response({0.0, frequencies[n]})) : kMinMagnitude;
        const double decades = std::log10(m);
        channel.db[n] = 20.0 * decades;
        channel.outline[n] = {to_grid(map_.map_x(static_cast<double>(n) * w / 127.0)),
                              to_grid(map_.map_y((top_db / 20.0 - decades) * rows_per_decade))};
    }
    const float zero_db = to_grid(map_.map_y(top_db * h / span));
    channel.outline[kSamples] = {static_cast<float>(map_.map_x(w)), zero_db};
    channel.outline[kSamples + 1] = {static_cast<float>(map_.map_x(0.0)), zero_db};

    channel.fill.reset();
    qor::PolylinePath area(channel.outline, true);
    qor::add_path(channel.fill, area);
    channel.fill.sort();

    channel.curve.reset();
    stroker_.set_width(map_.length(2.0f));
    qor::PolylinePath curve(std::span<const qor::PathPoint>(channel.outline.data(), kSamples));
    qor::add_stroke(channel.curve, stroker_, curve);
    channel.curve.sort();
}

void FilterGraph::set_scale(const Scale& scale) {
    scale_ = scale;
    invalidate();
}

double FilterGraph::x_of(double hz) const {
    // kSamples - 2 is 127, the sample on the right edge. In a graph 300 pixels wide, 20 Hz gives
    // 0, 200 Hz about 100 and 20 kHz about 300. hz must be above zero for the logarithm.
    return width() * std::log10(hz / kLowestHz) / std::log10(std::pow(kSampleRatio, kSamples - 2));
}

double FilterGraph::y_of(double db) const {
    return (max_db_ - db) * height() / static_cast<double>(max_db_ - min_db_);
}

void FilterGraph::draw_scale(const qor::Canvas& canvas, const qor::Rect& clip) const {
    if (!scale_.font) return;
    const std::int32_t w = width(), h = height();
    // The height of a digit stands for every label, so all of them keep the same distance from
    // their lines.
    const std::int32_t cap = qor::measure_text(*scale_.font, "0").bottom - qor::measure_text(*scale_.font, "0").top;
    const std::pair<double, const char*> decades[] = {{100.0, "100"}, {1000.0, "1k"}, {10000.0, "10k"}};
    for (const auto& [hz, text] : decades) {
        const auto x = static_cast<std::int32_t>(std::lround(x_of(hz)));
        qor::fill_rect(canvas, qor::intersected(clip, {x, 0, x + 1, h}), scale_.line);
        text_at(canvas, clip, x + 3, h - 3 - cap, text);
    }
    if (scale_.db_step <= 0) return;
    char text[16];
    // Starts one step in and stops before min_db_, so no line falls on an edge: +20 ... -60 in
    // steps of 20 gives 0, -20 and -40.
    for (int db = max_db_ - scale_.db_step; db > min_db_; db -= scale_.db_step) {
        const auto y = static_cast<std::int32_t>(std::lround(y_of(db)));
        qor::fill_rect(canvas, qor::intersected(clip, {0, y, w, y + 1}), scale_.line);
        std::snprintf(text, sizeof text, db > 0 ? "+%d dB" : "%d dB", db);
        text_at(canvas, clip, 3, y - 3 - cap, text);
    }
}

void FilterGraph::text_at(const qor::Canvas& canvas, const qor::Rect& clip, std::int32_t x, std::int32_t cap_top,
                          std::string_view text) const {
    const qor::TextExtent e = qor::measure_text(*scale_.font, text);
    // At a zoom the pen and the extent are rounded to the nearest layout
    // pixel, which can fall more than one short of the ink: two more on
    // every side keep it whole (and add only background at 100 %).
    const qor::Rect box =
        qor::intersected(clip, {x - 2, cap_top - 2, x + e.right - e.left + 2, cap_top + e.bottom - e.top + 2});
    if (box.empty()) return;
    const qor::Canvas part = qor::view_part(canvas, box);
    qor::draw_text(part, *scale_.font, x - box.left - e.left, cap_top - box.top - e.top, scale_.label, text);
}

void FilterGraph::follow(const DeviceMap& map) {
    if (map == map_) return;
    map_ = map;
    for (Channel& c : channels_) {
        make_room(c, c.comb_room ? kCombSwings : kSmoothSwings);
        c.dirty = true;
    }
}

void FilterGraph::draw(qor::Canvas canvas, qor::Rect clip) {
    follow(DeviceMap::of(canvas));
    for (Channel& c : channels_)
        if (c.dirty && c.curve_shown && c.shown) rebuild(c);
    for (Channel& c : channels_)
        if (c.shown && c.fill_shown) c.fill.render_aliased(canvas, &clip, c.fill_colour);
    draw_scale(canvas, clip);
    for (Channel& c : channels_)
        if (c.shown && c.curve_shown) c.curve.render(canvas, &clip, c.curve_colour);
}

} // namespace Morvane
