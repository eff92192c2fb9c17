// The editor's shape editors and displays: the ADSR curve, the point editors
// of the MSEG, XLFO and Xform panels and of the wave editor, the harmonics
// bars, the wave displays, the filter and EQ graphs and the source handles.
#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

#include "editor/editor.h"
#include "framework/gui/view_parts.h"
#include "widgets/common/palette.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/filter_responses.h"
#include "widgets/displays/wave_display.h"
#include "widgets/handles/mod_source_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/shapes/adsr_view.h"
#include "widgets/shapes/harmonics_editor.h"
#include "widgets/shapes/mseg_editor.h"

namespace Morvane {

namespace {

using W = layout::Widget;

// The graphs' decibel ranges and scale steps: resonant peaks need head room
// above 0 dB, the EQ swings +-24 dB around it.
constexpr int kFilterGraphLow = -54, kFilterGraphHigh = 18, kFilterGraphStep = 18;
constexpr int kEqGraphLow = -30, kEqGraphHigh = 30, kEqGraphStep = 15;
// Colour of the second EQ response, the curve of the selected band alone.
constexpr std::uint32_t kShownBandCurve = 0xFFE1E1E0;

// The frame of the source icon strip a handle shows, by the source it carries.
int source_frame(int source) {
    switch (static_cast<ModSlot>(source)) {
    case ModSlot::Note: return 7;
    case ModSlot::Velocity: return 6;
    case ModSlot::MacroX: return 8;
    default: return 9;   // macro Y
    }
}

// A drawn wave nobody has drawn yet starts as a flat line.
const std::vector<ShapePoint> kFlatLine = {{0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}};

} // namespace

std::unique_ptr<MsegEditor> Editor::make_shape_editor(const layout::ControlPlace& place) {
    const qor::Rect& r = place.rect;
    return std::make_unique<MsegEditor>(number(place.id), *this, skin().mask(123).view(), r.left, r.top, r.width(),
                                        r.height());
}

// Second half of make_control's switch. It sets made for the kinds listed here and leaves it
// untouched for others, which the caller reads as nothing to add. Pointers to the graphs and the
// ADSR view are kept in members on the way, because the show methods below reach them directly.
void Editor::make_display(const layout::ControlPlace& place, std::unique_ptr<qor::Control>& made) {
    const std::uint32_t id = number(place.id);
    const qor::Rect& r = place.rect;
    const std::int32_t x = r.left, y = r.top, w = r.width(), h = r.height();
    switch (place.widget) {
    case W::ShapeEditor: {
        // The shape editor without an id is the ADSR view, so adsr_view_ is the way to find it
        // again. Those with an id are point editors and are fetched through as<MsegEditor>.
        if (place.id == layout::kNoId) {
            auto view = std::make_unique<ADSRView>(*this, x, y, w, h);
            adsr_view_ = view.get();
            made = std::move(view);
            return;
        }
        made = make_shape_editor(place);
        return;
    }
    case W::HarmonicsEditor:
        made = std::make_unique<HarmonicsEditor>(id, *this, skin().columns(140, 18, 18), x, y, h);
        return;
    case W::WaveDisplay: {
        // Two icons stacked: the oscillator off, and the slot muted.
        const qor::MaskView icons = skin().mask(120).view();
        // The strip is cut into equal halves: a height of 40 gives rows 0 to 20 for the first icon
        // and 20 to 40 for the second.
        const std::int32_t iw = qor::layout_width(icons), half = qor::layout_height(icons) / 2;
        made = std::make_unique<WaveDisplay>(id, *this, x, y, w, h, qor::view_part(icons, {0, 0, iw, half}),
                                             qor::view_part(icons, {0, half, iw, 2 * half}));
        return;
    }
    case W::FilterGraph: {
        // One widget kind serves both graphs, and the container alone tells them apart. The choice
        // sets the decibel range, the scale step and which member receives the pointer.
        const bool eq = place.container == layout::Container::EffectsPage;
        auto graph = std::make_unique<FilterGraph>(*this, x, y, w, h, eq ? kEqGraphLow : kFilterGraphLow,
                                                   eq ? kEqGraphHigh : kFilterGraphHigh);
        graph->set_scale({&skin().font, palette::kSkinGrid, palette::kSkinLabelDim, eq ? kEqGraphStep : kFilterGraphStep});
        (eq ? eq_graph_ : filter_graph_) = graph.get();
        made = std::move(graph);
        return;
    }
    case W::ModSource: {
        auto source = std::make_unique<ModSourceWidget>(*this, x, y, skin().mask(113).view(), id);
        // The frame is fixed by the source in the binding row, so a handle needs that row to
        // exist.
        source->set_state(source_frame(bindings::row(place.id).source));
        made = std::move(source);
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------- shapes

void Editor::show_harmonics(int slot) {
    // The slot indexes the record directly; callers have to pass a valid one. The same holds for
    // the other show and write methods that take an index, except show_wave_display.
    const WaveSlotRecord& record = plugin.wave_slots[static_cast<std::size_t>(slot)];
    as<HarmonicsEditor>(ControlId::WaveEditorHarmonics).set_amplitudes(record.harmonics);
}

void Editor::show_wave_points(int slot) {
    const std::vector<ShapePoint>& points = plugin.wave_slots[static_cast<std::size_t>(slot)].points;
    auto& shape = as<MsegEditor>(ControlId::WaveEditorPoints);
    // The flat line goes only to the editor. The slot's own points stay empty until
    // write_wave_points stores what the editor holds.
    shape.set_points(points.empty() ? kFlatLine : points);
    // Fitting follows the new points, since the view is fitted to the shape the editor holds at
    // that moment.
    shape.fit_view();
}

void Editor::show_mseg_points(int k) {
    auto& shape = as<MsegEditor>(ControlId::MsegPoints);
    shape.set_points(plugin.modulators[static_cast<std::size_t>(k)].mseg_points);
    shape.fit_view();
}

void Editor::show_xlfo_points(int k) {
    auto& shape = as<MsegEditor>(ControlId::XlfoPoints);
    shape.set_points(plugin.modulators[static_cast<std::size_t>(k)].xlfo_points);
    shape.fit_view();
}

void Editor::show_xform_curve(int j) {
    auto& shape = as<MsegEditor>(ControlId::XformCurve);
    shape.set_points(plugin.xforms[static_cast<std::size_t>(j)].curve);
    shape.fit_view();
}

// Writing an edited shape into the sound: only a change reaches it, so the
// slot's wave turns "Custom" only when it differs. Each wave editor edits
// only the source it is shown for.
namespace {
// Passing both ends of both ranges makes a different number of points count as a difference and
// keeps the comparison inside the shorter one. Two empty shapes are equal.
bool differs(std::span<const ShapePoint> points, const std::vector<ShapePoint>& stored) {
    return !std::equal(points.begin(), points.end(), stored.begin(), stored.end());
}
} // namespace

// Does nothing unless the slot is built from harmonics, so a call made while another source is
// active leaves the bars' values out of the sound.
void Editor::write_harmonics(int s) {
    WaveSlotRecord& slot = plugin.wave_slots[static_cast<std::size_t>(s)];
    const auto& amplitudes = as<HarmonicsEditor>(ControlId::WaveEditorHarmonics).amplitudes();
    if (slot.source == WaveSource::Harmonics && amplitudes != slot.harmonics) plugin.set_wave_harmonics(s, amplitudes);
}

void Editor::write_wave_points(int s) {
    WaveSlotRecord& slot = plugin.wave_slots[static_cast<std::size_t>(s)];
    const std::span<const ShapePoint> points = as<MsegEditor>(ControlId::WaveEditorPoints).shape();
    // An editor without points has nothing to say about the slot, so the stored shape stays as it
    // is.
    if (points.empty()) return;
    // The comparison spares only a slot that is already drawn. For a source that is neither
    // harmonics nor drawn points, the call goes on even when the points match the stored ones,
    // because the source itself has to change.
    if (slot.source == WaveSource::Harmonics || (!differs(points, slot.points) && slot.source == WaveSource::DrawnPoints))
        return;
    // Drawing over a random table turns the slot into a drawn wave.
    if (slot.source != WaveSource::DrawnPoints) plugin.set_wave_source(s, WaveSource::DrawnPoints);
    plugin.set_wave_points(s, points);
}

// The MSEG shape is compared with mseg_points and goes through set_mod_points_b, while the XLFO
// twin below uses xlfo_points and set_mod_points. The two setters take the same arguments, so the
// compiler would not notice a swap.
void Editor::write_mseg_points(int k) {
    const std::span<const ShapePoint> points = as<MsegEditor>(ControlId::MsegPoints).shape();
    if (!points.empty() && differs(points, plugin.modulators[static_cast<std::size_t>(k)].mseg_points))
        plugin.set_mod_points_b(k, points);
}

void Editor::write_xlfo_points(int k) {
    const std::span<const ShapePoint> points = as<MsegEditor>(ControlId::XlfoPoints).shape();
    if (!points.empty() && differs(points, plugin.modulators[static_cast<std::size_t>(k)].xlfo_points))
        plugin.set_mod_points(k, points);
}

// Here the index counts Xforms, not modulators as in the two methods above.
void Editor::write_xform_curve(int j) {
    const std::span<const ShapePoint> points = as<MsegEditor>(ControlId::XformCurve).shape();
    if (!points.empty() && differs(points, plugin.xforms[static_cast<std::size_t>(j)].curve))
        plugin.set_xform_curve(j, points);
}

// The panel's tools and grid reach all three shape editors; the wave
// editor's tool buttons and grid its own.
void Editor::apply_shape_preferences() {
    // These three share one set of preferences, so a change of tool or grid shows in whichever is
    // opened next.
    for (ControlId id : {ControlId::MsegPoints, ControlId::XlfoPoints, ControlId::XformCurve}) {
        auto& shape = as<MsegEditor>(id);
        shape.set_move_following(follow_);
        shape.set_draw_style(draw_shape_);
        shape.set_snap_inverted(plugin.shape_editor_toggle_a);
        shape.set_draw_mode(plugin.shape_editor_toggle_b);
        // The grid setter takes the y divisions first and the x divisions second.
        shape.set_grid(plugin.grid_divisions_y, plugin.grid_divisions_x);
    }
    auto& wave = as<MsegEditor>(ControlId::WaveEditorPoints);
    // The first tool flag is the draw mode and the second the snap, the reverse of the toggle pair
    // read in the loop. The follow and draw style settings are not passed to this editor here.
    wave.set_draw_mode(wave_tools_[0]);
    wave.set_snap_inverted(wave_tools_[1]);
    // Element 1 goes in as the y divisions and element 0 as the x divisions.
    wave.set_grid(wave_grid_[1], wave_grid_[0]);
}

// Takes the envelope from the knobs on screen, not from the plugin's modulators, so the knobs must
// show the selected modulator before this is called.
void Editor::show_envelope() {
    if (!adsr_view_) return;
    auto position = [this](ControlId id) { return static_cast<float>(as<Knob>(id).value()); };
    adsr_view_->set_envelope(position(ControlId::ModAttack), position(ControlId::ModDecay),
                             position(ControlId::ModSustain), position(ControlId::ModRelease),
                             position(ControlId::ModAttackCurve), position(ControlId::ModDecayCurve));
}

// Reads the selected Xform, so it has to run again after the selection or the polarity changes.
// The curve is dimmed while the Xform is not unipolar.
void Editor::show_xform_dimming() {
    const std::size_t j = static_cast<std::size_t>(xform());
    as<MsegEditor>(ControlId::XformCurve).set_dimmed(!plugin.xforms[j].unipolar);
}

// ---------------------------------------------------------------- wave displays

void Editor::show_wave_display(int slot) {
    if (slot < 0 || slot > 3) return;
    auto& display = as<WaveDisplay>(wave_display(slot));
    display.set_wave(plugin.wave_slots[static_cast<std::size_t>(slot)].table, true);
    // Two slots belong to each oscillator: 0 and 1 to the first, 2 and 3 to the second.
    display.set_enabled(plugin.oscillators[static_cast<std::size_t>(slot / 2)].on);
}

void Editor::show_wave_toggles() {
    // Goes through the four displays so that the slot open in the wave editor is the only one left
    // toggled, and none is once the editor closes.
    for (int s = 0; s < 4; ++s) {
        auto& display = as<WaveDisplay>(wave_display(s));
        if (wave_editor_open() && s == wave_slot_) display.set_toggled(true);
        else display.clear_toggle();
    }
}

// ---------------------------------------------------------------- graphs

void Editor::show_filter_graph() {
    if (!filter_graph_) return;
    auto hz = [](const qor::Parameter& p) { return p.to_display(p.modulated()); };
    // Scales the modulated value to 0..1 over the parameter's range: with limits 1 and 9, a value
    // of 3 gives 0.25.
    auto resonance = [](const qor::Parameter& p) { return (p.modulated() - p.min) / (p.max - p.min); };
    float cutoff1 = hz(plugin.filter1_cutoff), cutoff2 = hz(plugin.filter2_cutoff);
    if (plugin.filter_link) {
        // Linked, the filters sit half the offset below and above the first cutoff.
        const float half = std::exp2(plugin.filter_offset.modulated() / 24.0f);
        // The second cutoff must be worked out before the first is changed. With an offset of 24
        // semitones half is 2, so a first cutoff of 1000 Hz gives 2000 and 500, two octaves apart.
        // In the other order the second would come out at 1000. The second filter's own cutoff is
        // ignored while linked.
        cutoff2 = cutoff1 * half;
        cutoff1 /= half;
    }
    // Four values per filter, in the order on, type, cutoff, resonance. The loop below reads them
    // back by that order, so both places have to change together.
    const std::array<float, 8> inputs{plugin.filters[0].on ? 1.0f : 0.0f, static_cast<float>(plugin.filters[0].type),
                                      cutoff1, resonance(plugin.filter1_q),
                                      plugin.filters[1].on ? 1.0f : 0.0f, static_cast<float>(plugin.filters[1].type),
                                      cutoff2, resonance(plugin.filter2_q)};
    // Nothing that shapes the curves has changed, so the graph is left alone. A new input to the
    // graph must also join this array, or a change in it alone would not be drawn.
    if (inputs == filter_graph_inputs_) return;
    filter_graph_inputs_ = inputs;
    for (int f = 0; f < 2; ++f) {
        const float* in = &inputs[static_cast<std::size_t>(4 * f)];
        // The settings are passed on even for a filter that is off; only the visibility of its
        // channel depends on the switch.
        filter_graph_->set_filter(f, static_cast<int>(in[1]), in[2], in[3]);
        filter_graph_->set_channel_shown(f, in[0] != 0.0f);
    }
}

void Editor::show_eq_graph() {
    if (!eq_graph_) return;
    std::array<EqBand, 2> bands;
    std::array<float, 9> inputs{};
    for (std::size_t b = 0; b < 2; ++b) {
        const qor::Parameter& freq = plugin.eq_freq[b];
        const qor::Parameter& q = plugin.eq_q[b];
        const qor::Parameter& gain = plugin.eq_gain[b];
        const bool peaking = plugin.effects.eq_shape[b] != 0;
        // Shape 0 is a shelf, low for band 0 and high for band 1; other values are peaking. The
        // damping falls from 4.0 to 0.1 as q goes from 0 to 1. The gain factor is 10 to the power
        // dB / 40, as 0.1660964 is log2(10) / 20 and is halved here: +12 dB gives about 1.995,
        // whose square, about 3.98, is +12 dB in amplitude.
        bands[b] = {peaking ? EqBandShape::Peaking : (b == 0 ? EqBandShape::LowShelf : EqBandShape::HighShelf),
                    freq.to_display(freq.modulated()), 4.0 - 3.9 * q.normalized(),
                    std::exp2(0.5 * 0.1660964 * gain.to_display(gain.modulated()))};
        inputs[4 * b] = peaking ? 1.0f : 0.0f;
        inputs[4 * b + 1] = static_cast<float>(bands[b].f0);
        inputs[4 * b + 2] = static_cast<float>(bands[b].damping_k);
        inputs[4 * b + 3] = static_cast<float>(bands[b].gain_factor);
    }
    // The selected band is compared too, because choosing the other band changes the second curve
    // without changing either band's values.
    inputs[8] = static_cast<float>(eq_band_);
    if (inputs == eq_graph_inputs_) return;
    eq_graph_inputs_ = inputs;
    // The responses read the bands kept here: holding only their address,
    // they fit inside the std::function, so following an edit takes no memory.
    eq_graph_bands_ = bands;
    // The bands work in series, so their complex responses multiply and their decibels add: +6 dB
    // from one and -6 dB from the other meet at 0 dB.
    eq_graph_->set_response(0, [b = &eq_graph_bands_](std::complex<double> s) {
        return eq_band_response((*b)[0], s) * eq_band_response((*b)[1], s);
    });
    // Points into the member, because the local bands array is gone once this returns. The band is
    // chosen here and not when the curve is drawn, so a new selection needs another pass through
    // this method.
    const EqBand* shown = &eq_graph_bands_[static_cast<std::size_t>(eq_band_)];
    eq_graph_->set_response(1, [shown](std::complex<double> s) { return eq_band_response(*shown, s); }, kShownBandCurve);
}

} // namespace Morvane
