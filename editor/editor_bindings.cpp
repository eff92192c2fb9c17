// What each control does to the plug-in, and the way back: control_changed
// writes a control's value through its row of the binding table,
// show_value sets the control from the plug-in without notifying anyone.
// The rows say what a control edits; here is how any row is run.
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "editor/control_bindings.h"
#include "editor/editor.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/headers/mod_header_widget.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/image_widget.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace Morvane {

namespace {

using W = layout::Widget;
using bindings::Binding;
using bindings::Position;

// Position of the value within its range, so 6 in a range of -12 to 12 gives 0.75. A parameter
// with an empty range reads 0 instead of dividing by zero.
float normalised(const qor::Parameter& p) { return p.max > p.min ? (p.get() - p.min) / (p.max - p.min) : 0.0f; }
void set_from_position(qor::Parameter& p, double x) {
    // The inverse of normalised: position 0.75 in a range of -12 to 12 becomes 6. The result is
    // clamped, so a position outside 0..1 or a rounding error still goes through the parameter's
    // own limits.
    p.set(p.clamp(p.min + (p.max - p.min) * static_cast<float>(x)));
}

// The value a widget holds, by its kind; none for widgets that hold no
// single value. A button holds none, but its press is an edit: 0.
std::optional<Position> position_of(const qor::Control& c, W widget) {
    switch (widget) {
    case W::Knob: return static_cast<const Knob&>(c).value();
    case W::ModKnob: return static_cast<const ModKnob&>(c).value();
    case W::Slider: return static_cast<const HSliderControl&>(c).value();
    case W::PanSlider: return static_cast<const PanSliderControl&>(c).value();
    case W::Toggle: return static_cast<const ToggleButton&>(c).state() ? 1.0 : 0.0;
    case W::Dropdown:
    case W::PlainDropdown:
    case W::ImageDropdown: return static_cast<const DropdownWidgetBase&>(c).selected();
    case W::Switch: return static_cast<const SwitchControl&>(c).selected();
    case W::HSwitch:
    case W::PageSwitch: return static_cast<const HSwitchControl&>(c).selected();
    case W::GridSwitch: return static_cast<const GridSwitch&>(c).selected();
    case W::SpinButton: return static_cast<const SpinButton&>(c).value();
    case W::NoteSpinButton: return static_cast<const MidiNoteSpinButton&>(c).value();
    case W::UnisonSpinButton: return static_cast<const UnisonSpinButton&>(c).value();
    case W::PhaseBar: return static_cast<const PhaseHBarWidget&>(c).phase();
    case W::Ratio: return static_cast<const RatioWidget&>(c).value();
    case W::ModHeader: return static_cast<const ModHeaderWidget&>(c).selected_type();
    case W::Button: return 0.0;
    default: return std::nullopt;
    }
}

// Sets a widget to a position, by its kind. A dropdown shows `unnamed` for
// a position without an item.
void show_position(qor::Control& c, W widget, Position x, const char* unnamed) {
    switch (widget) {
    case W::Knob: static_cast<Knob&>(c).set_value(x); return;
    case W::ModKnob: static_cast<ModKnob&>(c).set_value(x); return;
    case W::Slider: static_cast<HSliderControl&>(c).set_value(x); return;
    case W::PanSlider: static_cast<PanSliderControl&>(c).set_value(x); return;
    case W::Toggle: static_cast<ToggleButton&>(c).set_state(x != 0.0); return;
    case W::Dropdown:
    case W::PlainDropdown:
    case W::ImageDropdown:
        static_cast<DropdownWidgetBase&>(c).select(static_cast<std::int32_t>(x));
        if (unnamed && x < 0.0) static_cast<DropdownWidget&>(c).set_override_text(unnamed);
        return;
    case W::Switch: static_cast<SwitchControl&>(c).set_selected(static_cast<std::int32_t>(x)); return;
    case W::HSwitch:
    case W::PageSwitch: static_cast<HSwitchControl&>(c).set_selected(static_cast<std::int32_t>(x)); return;
    case W::GridSwitch: static_cast<GridSwitch&>(c).set_selected(static_cast<std::int32_t>(x)); return;
    case W::SpinButton: static_cast<SpinButton&>(c).set_value(static_cast<int>(x)); return;
    case W::NoteSpinButton: static_cast<MidiNoteSpinButton&>(c).set_value(static_cast<int>(x)); return;
    case W::UnisonSpinButton: static_cast<UnisonSpinButton&>(c).set_value(static_cast<int>(x)); return;
    case W::PhaseBar: static_cast<PhaseHBarWidget&>(c).set_phase(static_cast<int>(std::lround(x))); return;
    case W::Ratio: static_cast<RatioWidget&>(c).set_value(x / 1000.0); return;
    case W::ModHeader: static_cast<ModHeaderWidget&>(c).set_selected_type(static_cast<int>(x)); return;
    default: return;
    }
}

float value_at(const Binding& row, Position x) {
    return row.codec.to_value ? row.codec.to_value(x) : static_cast<float>(x);
}
Position position_for(const Binding& row, float value) {
    return row.codec.to_position ? row.codec.to_position(value) : static_cast<Position>(value);
}

// The wave editor's controls edit the slot it shows; closed, they edit nothing.
bool in_wave_editor(layout::Container c) {
    return c == layout::Container::WaveEditor || c == layout::Container::DrawTools ||
           c == layout::Container::HarmonicsTools;
}

} // namespace

int Editor::index_of(ControlId id) const {
    return bindings::index_of(id, modulator(), xform(), std::max(wave_slot_, 0));
}

std::uint32_t Editor::key_of(ControlId id) const {
    return bindings::key_of(id, modulator(), xform(), std::max(wave_slot_, 0));
}

// A row's own getter takes precedence over its parameter. An unknown key, or a row with neither,
// reads 0, so the caller cannot tell that case from a stored zero.
float Editor::setting(std::uint32_t key) const {
    const Plugin::SettingAt* at = Plugin::setting_at(key);
    if (!at) return 0.0f;
    if (at->row->get) return at->row->get(plugin, at->index);
    return at->row->parameter ? at->row->parameter(plugin, at->index).get() : 0.0f;
}

// Mirrors setting: the row's setter comes first, then its parameter. Only the setter path limits
// the value to lo..hi here. write_value calls this with command_lock held.
void Editor::set_setting(std::uint32_t key, float value) {
    const Plugin::SettingAt* at = Plugin::setting_at(key);
    if (!at) return;
    const Setting& row = *at->row;
    if (row.set) row.set(plugin, at->index, std::clamp(value, row.lo, row.hi));
    else if (row.parameter) row.parameter(plugin, at->index).set(value);
    // Queued after the value is stored, so the key is not announced ahead of its new value. An
    // unknown key has already returned and queues nothing.
    plugin.queue_key(key);
}

// ---------------------------------------------------------------- plug-in to control

void Editor::show_value(ControlId id) {
    qor::Control* c = control(id);
    if (!c) return;
    const Binding& row = bindings::row(id);
    const int index = index_of(id);
    if (row.show) {
        row.show(*this, id, index);
        return;
    }
    float value = 0.0f;
    if (row.read) {
        value = row.read(*this, index);
    } else {
        const std::uint32_t key = key_of(id);
        if (key == bindings::kNoKey) return;
        const qor::Parameter* p = plugin.parameter_by_key(key);
        value = p ? normalised(*p) : setting(key);
    }
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) return;
    show_position(*c, place->widget, position_for(row, value), row.unnamed);
}

// The second filter knob edits the cutoff, or the offset from the first
// filter when the filters are linked.
void Editor::show_filter_link() {
    const bool linked = plugin.filter_link;
    set_shown(*control(ControlId::Filter2Cutoff), !linked);
    set_shown(*control(ControlId::FilterOffset), linked);
    if (filter_label_) static_cast<ImageWidget*>(filter_label_)->set_frame(linked ? 1 : 0);
}

// The note spin button stands in for the tune spin button while the pitch is fixed.
void Editor::show_fixed_pitch() {
    set_shown(*control(ControlId::Tune), !plugin.fixed_pitch);
    set_shown(*control(ControlId::FixedNote), plugin.fixed_pitch);
}

// ---------------------------------------------------------------- control to plug-in

void Editor::control_changed(std::uint32_t raw) {
    // An edit in the wave editor builds the slot's tables, which takes long
    // next to the moves of a drag that make it: the tick (or the gesture's
    // end) writes the latest one. Any other edit writes it first, so the
    // edits reach the sound in their order.
    const Binding* row = bindings::find(raw);
    const auto id = static_cast<ControlId>(raw);
    if (row && row->waits_for_tick && wave_editor_open()) {
        if (waiting_wave_edit_ != id) write_waiting_wave_edit();
        waiting_wave_edit_ = id;
        return;
    }
    write_waiting_wave_edit();
    write_control(id);
}

void Editor::write_waiting_wave_edit() {
    if (const ControlId id = std::exchange(waiting_wave_edit_, layout::kNoId); id != layout::kNoId) write_control(id);
}

void Editor::write_control(ControlId id) {
    const Binding* found = bindings::find(number(id));
    if (!found) return;
    if (found->same_as != layout::kNoId) id = found->same_as;
    const Binding& row = bindings::row(id);
    if (row.kind == bindings::Kind::Source) return;
    const int index = index_of(id);
    if (row.kind == bindings::Kind::View) {
        if (row.after_edit) row.after_edit(*this, index);
        return;
    }
    const layout::ControlPlace* place = layout::find_control(id);
    if (!control(id) || !place) return;
    if (in_wave_editor(place->container) && !wave_editor_open()) return;

    qor::Parameter* edited = nullptr;
    {
        std::lock_guard lock(plugin.command_lock());
        edited = write_value(id);
        if (bindings::marks_project_dirty(row.kind)) plugin.host->mark_dirty();
        if (bindings::marks_preset_modified(row.kind)) mark_modified();
    }
    if (edited) plugin.parameter_edited(*edited);

    // What the edit changes in the editor itself.
    if (row.after_edit) row.after_edit(*this, index);
    if (row.moves_graphs) {
        show_filter_graph();
        show_eq_graph();
    }
}

// Writes one control into the plug-in; the caller holds command_lock. For
// host parameters, returns the parameter so the host can hear of it once
// the lock is released.
qor::Parameter* Editor::write_value(ControlId id) {
    const Binding& row = bindings::row(id);
    const int index = index_of(id);
    if (row.write) return row.write(*this, id, index);
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) return nullptr;
    const std::optional<Position> x = position_of(*control(id), place->widget);
    if (!x) return nullptr;
    if (row.store) {
        row.store(*this, index, value_at(row, *x));
        return nullptr;
    }
    const std::uint32_t key = key_of(id);
    if (key == bindings::kNoKey) return nullptr;
    if (row.kind == bindings::Kind::Parameter)
        if (qor::Parameter* p = plugin.parameter_by_key(key)) {
            set_from_position(*p, *x);
            return p;
        }
    set_setting(key, value_at(row, *x));
    return nullptr;
}

void Editor::write_filter(int f) {
    const ControlId on = f == 0 ? ControlId::Filter1On : ControlId::Filter2On;
    const ControlId type = f == 0 ? ControlId::Filter1Type : ControlId::Filter2Type;
    set_setting(key_of(on), as<ToggleButton>(on).state() ? 1.0f : 0.0f);
    const std::int32_t chosen = as<DropdownWidget>(type).selected();
    if (chosen >= 0) set_setting(key_of(type), static_cast<float>(chosen));
}

} // namespace Morvane
