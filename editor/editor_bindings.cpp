// What each control does to the plug-in, and the way back: control_changed
// writes a control's value through its binding, show_value sets the control
// from the plug-in without notifying anyone.
#include <cmath>
#include <mutex>
#include <utility>

#include "core/default_waves.h"
#include "editor/control_bindings.h"
#include "editor/editor.h"
#include "engine/modulators/mod_matrix.h"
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
#include "widgets/spin/spin_button_base.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"
#include "widgets/switches/grid_switch.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace Morvane {

namespace {

using W = layout::Widget;

// The unison voice counts the spin button offers, by position.
constexpr std::int32_t kUnisonVoices[] = {1, 2, 3, 5, 7};
int unison_position(std::int32_t voices) { return voices <= 3 ? std::max(voices, 1) - 1 : (voices <= 5 ? 3 : 4); }

// The noise colour knob: 20 Hz at 0 to 22 kHz at 1.
constexpr float kNoiseLow = 20.0f, kNoiseSpan = 1100.0f;

// The Xform source menu leaves out the four Xforms (sources 4..7).
int source_item(std::uint8_t source) { return source < 4 ? source : (source >= 8 && source <= 16 ? source - 4 : -1); }
std::uint8_t item_source(int item) { return static_cast<std::uint8_t>(item < 4 ? item : item + 4); }

float normalised(const qor::Parameter& p) { return p.max > p.min ? (p.get() - p.min) / (p.max - p.min) : 0.0f; }
void set_from_position(qor::Parameter& p, double x) {
    p.set(p.clamp(p.min + (p.max - p.min) * static_cast<float>(x)));
}

} // namespace

std::uint32_t Editor::key_of(std::uint32_t id) const {
    return bindings::key_of(id, modulator(), xform(), std::max(wave_slot_, 0));
}

float Editor::setting(std::uint32_t key) const {
    const Plugin::SettingAt* at = Plugin::setting_at(key);
    if (!at) return 0.0f;
    if (at->row->get) return at->row->get(plugin, at->index);
    return at->row->parameter ? at->row->parameter(plugin, at->index).get() : 0.0f;
}

void Editor::set_setting(std::uint32_t key, float value) {
    const Plugin::SettingAt* at = Plugin::setting_at(key);
    if (!at) return;
    const Setting& row = *at->row;
    if (row.set) row.set(plugin, at->index, std::clamp(value, row.lo, row.hi));
    else if (row.parameter) row.parameter(plugin, at->index).set(value);
    plugin.queue_key(key);
}

// ---------------------------------------------------------------- plug-in to control

void Editor::show_value(std::uint32_t id) {
    qor::Control* c = controls_[id];
    if (!c) return;
    const std::uint32_t key = key_of(id);
    const int j = xform();
    const int s = id >= 4 && id < 28 ? static_cast<int>(id % 4) : std::max(wave_slot_, 0);
    switch (id) {
    case 0: as<HSwitchControl>(id).set_selected(synth_page_shown() ? 0 : 1); return;
    case 1: case 2: case 3: return;   // the browser's lists and the label: show_current
    case 8: case 9: case 10: case 11: show_wave_display(static_cast<int>(id - 8)); return;
    case 49: case 55: case 128: case 140: show_shape(id); return;
    case 144:
        show_shape(id);
        show_xform_dimming();
        return;
    case 4: case 5: case 6: case 7: {
        auto& dropdown = as<DropdownWidget>(id);
        const std::int32_t waveform = plugin.wave_slots[static_cast<std::size_t>(s)].waveform;
        dropdown.select(waveform < kNamedWaveforms ? waveform : -1);
        if (waveform >= kNamedWaveforms) dropdown.set_override_text("Custom");
        return;
    }
    case 12: case 13: case 14: case 15: as<RatioWidget>(id).set_value(setting(key)); return;
    case 16: case 17: case 18: case 19:
        as<PhaseHBarWidget>(id).set_phase(static_cast<int>(std::lround(setting(key))));
        return;
    case 28: case 29:
        as<Knob>(id).set_value(std::log(std::max(setting(key), kNoiseLow) / kNoiseLow) / std::log(kNoiseSpan));
        return;
    case 48:
        as<ToggleButton>(id).set_state(plugin.wave_slots[static_cast<std::size_t>(s)].source == WaveSource::Harmonics);
        return;
    case 53: case 54: as<SpinButton>(id).set_value(wave_grid_[id - 53]); return;
    case 51: case 52: return;
    case 69: as<HSwitchControl>(id).set_selected(setting(key) != 0.0f ? 0 : 1); return;
    case 96: as<HSwitchControl>(id).set_selected(eq_band_); return;
    case 98: as<HSwitchControl>(id).set_selected(setting(key) != 0.0f ? 0 : 1); return;
    case 111: case 112: case 113: case 114:
        headers_[id - 111]->set_selected_type(plugin.modulators[id - 111].type);
        return;
    case 130: as<ToggleButton>(id).set_state(follow_); return;
    case 131: as<DropdownWidgetBase>(id).select(draw_shape_); return;
    case 132: as<ToggleButton>(id).set_state(plugin.shape_editor_toggle_a); return;
    case 133: as<ToggleButton>(id).set_state(plugin.shape_editor_toggle_b); return;
    case 134: as<SpinButton>(id).set_value(plugin.grid_divisions_x); return;
    case 135: as<SpinButton>(id).set_value(plugin.grid_divisions_y); return;
    case 139: case 143:
        as<PhaseHBarWidget>(id).set_phase(static_cast<int>(std::lround(setting(key) * 360.0f)));
        return;
    case 146: {
        auto& dropdown = as<DropdownWidget>(id);
        const int item = source_item(plugin.xforms[static_cast<std::size_t>(j)].source);
        dropdown.select(item);
        if (item < 0) dropdown.set_override_text("None");
        return;
    }
    case 150: as<SpinButton>(id).set_value(static_cast<int>(std::lround(plugin.tune.display()))); return;
    case 152: as<MidiNoteSpinButton>(id).set_value(plugin.fixed_note); return;
    case 153: as<SpinButton>(id).set_value(static_cast<int>(std::lround(plugin.bend_range * 12.0f))); return;
    case 156: as<UnisonSpinButton>(id).set_value(unison_position(plugin.unison_voices.load())); return;
    default: break;
    }
    if (key == bindings::kNoKey) return;
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) return;
    const qor::Parameter* p = plugin.parameter_by_key(key);
    const double x = p ? normalised(*p) : setting(key);
    switch (place->widget) {
    case W::Knob: as<Knob>(id).set_value(x); return;
    case W::ModKnob: as<ModKnob>(id).set_value(x); return;
    case W::Slider: as<HSliderControl>(id).set_value(x); return;
    case W::PanSlider: as<PanSliderControl>(id).set_value(x); return;
    case W::Toggle: as<ToggleButton>(id).set_state(setting(key) != 0.0f); return;
    case W::Dropdown:
    case W::PlainDropdown:
    case W::ImageDropdown: as<DropdownWidgetBase>(id).select(static_cast<std::int32_t>(setting(key))); return;
    case W::Switch: as<SwitchControl>(id).set_selected(static_cast<std::int32_t>(setting(key))); return;
    case W::HSwitch: as<HSwitchControl>(id).set_selected(static_cast<std::int32_t>(setting(key))); return;
    case W::GridSwitch: as<GridSwitch>(id).set_selected(static_cast<std::int32_t>(setting(key))); return;
    default: return;
    }
}

// The second filter knob edits the cutoff, or the offset from the first
// filter when the filters are linked.
void Editor::show_filter_link() {
    const bool linked = plugin.filter_link;
    set_shown(*controls_[62], !linked);
    set_shown(*controls_[66], linked);
    if (filter_label_) static_cast<ImageWidget*>(filter_label_)->set_frame(linked ? 1 : 0);
}

// The note spin button stands in for the tune spin button while the pitch is fixed.
void Editor::show_fixed_pitch() {
    set_shown(*controls_[150], !plugin.fixed_pitch);
    set_shown(*controls_[152], plugin.fixed_pitch);
}

// ---------------------------------------------------------------- control to plug-in

void Editor::control_changed(std::uint32_t id) {
    // An edit in the wave editor builds the slot's tables, which takes long
    // next to the moves of a drag that make it: the tick (or the gesture's
    // end) writes the latest one. Any other edit writes it first, so the
    // edits reach the sound in their order.
    if ((id == 49 || id == 55) && wave_editor_open()) {
        if (waiting_wave_edit_ != id) write_waiting_wave_edit();
        waiting_wave_edit_ = id;
        return;
    }
    write_waiting_wave_edit();
    write_control(id);
}

void Editor::write_waiting_wave_edit() {
    if (const std::uint32_t id = std::exchange(waiting_wave_edit_, 0)) write_control(id);
}

void Editor::write_control(std::uint32_t id) {
    if (id == 148) id = 146;
    if (id < 4) {
        if (id == 0) show_page(as<HSwitchControl>(0).selected());
        else browser_control_changed(id);
        return;
    }
    if (id >= 8 && id <= 11) {
        // The slot's display was clicked: it opens the wave editor, or closes it when it shows this slot.
        const int slot = static_cast<int>(id - 8);
        if (wave_editor_open() && wave_slot_ == slot) close_wave_editor();
        else open_wave_editor(slot);
        return;
    }
    if (id == 96) {
        show_eq_band(as<HSwitchControl>(id).selected());
        return;
    }
    if (id == 162 || id == 163) {
        matrix_control_changed(id);
        return;
    }
    if (!bindings::find(id) || !controls_[id]) return;
    if (id >= 48 && id <= 55 && !wave_editor_open()) return;   // the wave editor's controls edit its slot

    qor::Parameter* edited = nullptr;
    {
        std::lock_guard lock(plugin.command_lock());
        edited = write_value(id);
        if (bindings::marks_project_dirty(id)) plugin.host->mark_dirty();
        if (bindings::marks_preset_modified(id)) mark_modified();
    }
    if (edited) plugin.parameter_edited(*edited);

    // What the edit changes in the editor itself.
    switch (id) {
    case 48: case 50:
        fill_wave_editor();
        show_wave_display(wave_slot_);
        show_value(static_cast<std::uint32_t>(4 + wave_slot_));
        break;
    case 49: case 55:
        show_wave_display(wave_slot_);
        show_value(static_cast<std::uint32_t>(4 + wave_slot_));   // "Custom"
        break;
    case 34: case 35:
        show_wave_display(static_cast<int>(id - 34) * 2);
        show_wave_display(static_cast<int>(id - 34) * 2 + 1);
        break;
    case 51: case 52: case 53: case 54: case 130: case 131: case 132: case 133: case 134: case 135:
        apply_shape_preferences();
        break;
    case 122: case 123: case 124: case 125: case 126: case 127: show_envelope(); break;
    case 146: show_xform_dimming(); break;
    case 92: distort_fx_update_drive_tooltip(); break;
    case 65: show_filter_link(); break;
    case 97: show_eq_band(0); break;
    case 98: show_eq_band(1); break;
    case 111: case 112: case 113: case 114: select_header(static_cast<int>(id - 111)); break;
    case 151: show_fixed_pitch(); break;
    default:
        if (id >= 4 && id <= 7) {
            show_wave_display(static_cast<int>(id - 4));
            if (wave_editor_open() && wave_slot_ == static_cast<int>(id - 4)) fill_wave_editor();
        }
        break;
    }
    if ((id >= 56 && id <= 67) || (id >= 95 && id <= 104)) {
        show_filter_graph();
        show_eq_graph();
    }
}

// Writes one control into the plug-in; the caller holds command_lock. For
// host parameters, returns the parameter so the host can hear of it once
// the lock is released.
qor::Parameter* Editor::write_value(std::uint32_t id) {
    const std::uint32_t key = key_of(id);
    const int k = modulator(), j = xform();
    const int s = id >= 4 && id < 28 ? static_cast<int>(id % 4) : std::max(wave_slot_, 0);
    const int o = static_cast<int>(id % 2);
    switch (id) {
    case 4: case 5: case 6: case 7: plugin.set_wave_waveform(s, as<DropdownWidget>(id).selected()); return nullptr;
    case 49: case 55: case 128: case 140: case 144: write_shape(id); return nullptr;
    case 12: case 13: case 14: case 15:
        plugin.set_wave_ratio(s, static_cast<float>(as<RatioWidget>(id).value()) / 1000.0f);
        return nullptr;
    case 16: case 17: case 18: case 19:
        set_setting(key, static_cast<float>(as<PhaseHBarWidget>(id).phase()));
        return nullptr;
    case 28: case 29:
        set_setting(key, kNoiseLow * std::pow(kNoiseSpan, static_cast<float>(as<Knob>(id).value())));
        return nullptr;
    case 38: case 39: plugin.set_xmod_mode(o, as<DropdownWidget>(id).selected()); return nullptr;
    case 40: case 41: plugin.set_osc_switch(o, as<ToggleButton>(id).state()); return nullptr;
    case 46: case 47: plugin.set_osc_unison(o, as<ToggleButton>(id).state()); return nullptr;
    case 48: {
        // Only a change of source makes the slot's wave a custom one.
        const WaveSource source = as<ToggleButton>(id).state() ? WaveSource::Harmonics : WaveSource::DrawnPoints;
        if (plugin.wave_slots[static_cast<std::size_t>(s)].source != source) plugin.set_wave_source(s, source);
        return nullptr;
    }
    case 50: {
        const std::int32_t setting = as<DropdownWidget>(id).selected();
        if (setting >= 0 && plugin.wave_slots[static_cast<std::size_t>(s)].harmonics_setting != setting)
            plugin.set_wave_harmonics_setting(s, setting);
        return nullptr;
    }
    case 51: case 52: wave_tools_[id - 51] = !wave_tools_[id - 51]; return nullptr;
    case 53: case 54: wave_grid_[id - 53] = as<SpinButton>(id).value(); return nullptr;
    case 56: case 57: case 60: case 61: {
        // A filter's switch and type are written together.
        const std::uint32_t on_id = id < 60 ? 56 : 60;
        set_setting(key::Filter1On + (on_id - 56) / 4 * 4, as<ToggleButton>(on_id).state() ? 1.0f : 0.0f);
        const std::int32_t type = as<DropdownWidget>(on_id + 1).selected();
        if (type >= 0) set_setting(key::Filter1Type + (on_id - 56) / 4 * 4, static_cast<float>(type));
        return nullptr;
    }
    case 69: plugin.set_phaser_polarity(as<HSwitchControl>(id).selected() == 0); return nullptr;
    case 98: set_setting(key, static_cast<float>(1 - as<HSwitchControl>(id).selected())); return nullptr;
    case 111: case 112: case 113: case 114:
        set_setting(key, static_cast<float>(headers_[id - 111]->selected_type()));
        return nullptr;
    case 121: plugin.set_mod_unipolar(k, as<ToggleButton>(id).state()); return nullptr;
    case 122: plugin.set_mod_attack(k, static_cast<float>(as<Knob>(id).value())); return nullptr;
    case 123: plugin.set_mod_decay(k, static_cast<float>(as<Knob>(id).value())); return nullptr;
    case 124: plugin.set_mod_sustain(k, static_cast<float>(as<Knob>(id).value())); return nullptr;
    case 125: plugin.set_mod_release(k, static_cast<float>(as<Knob>(id).value())); return nullptr;
    case 130: follow_ = as<ToggleButton>(id).state(); return nullptr;
    case 131: draw_shape_ = as<DropdownWidgetBase>(id).selected(); return nullptr;
    case 132: plugin.shape_editor_toggle_a = as<ToggleButton>(id).state(); return nullptr;
    case 133: plugin.shape_editor_toggle_b = as<ToggleButton>(id).state(); return nullptr;
    case 134: plugin.grid_divisions_x = as<SpinButton>(id).value(); return nullptr;
    case 135: plugin.grid_divisions_y = as<SpinButton>(id).value(); return nullptr;
    case 139: case 143:
        plugin.set_lfo_start_phase(k, static_cast<float>(as<PhaseHBarWidget>(id).phase()) / 360.0f);
        return nullptr;
    case 146: {
        const int item = as<DropdownWidget>(id).selected();
        if (item < 0) return nullptr;
        const std::uint8_t source = item_source(item);
        set_setting(key, static_cast<float>(source));
        // Whether the output swings around zero follows the new source.
        plugin.set_xform_unipolar(j, !plugin.source_is_bipolar(source));
        return nullptr;
    }
    case 147: {
        qor::Parameter& slew = *plugin.parameter_by_key(key);
        set_from_position(slew, as<Knob>(id).value());
        plugin.queue_key(key);
        return nullptr;
    }
    case 150: {
        qor::Parameter& tune = plugin.tune;
        tune.set(tune.clamp(tune.from_display(static_cast<float>(as<SpinButton>(id).value()))));
        return &tune;
    }
    case 152: set_setting(key, static_cast<float>(as<MidiNoteSpinButton>(id).value())); return nullptr;
    case 153: set_setting(key, static_cast<float>(as<SpinButton>(id).value()) / 12.0f); return nullptr;
    case 156:
        plugin.set_unison_voices(kUnisonVoices[std::clamp(as<UnisonSpinButton>(id).value(), 0, 4)]);
        return nullptr;
    case 157: plugin.set_voice_mode(as<DropdownWidget>(id).selected()); return nullptr;
    case 159: plugin.set_oversampling(as<ToggleButton>(id).state()); return nullptr;
    default: break;
    }
    if (key == bindings::kNoKey) return nullptr;
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) return nullptr;
    double x = 0.0;
    switch (place->widget) {
    case W::Knob: x = as<Knob>(id).value(); break;
    case W::ModKnob: x = as<ModKnob>(id).value(); break;
    case W::Slider: x = as<HSliderControl>(id).value(); break;
    case W::PanSlider: x = as<PanSliderControl>(id).value(); break;
    case W::Toggle: set_setting(key, as<ToggleButton>(id).state() ? 1.0f : 0.0f); return nullptr;
    case W::Dropdown:
    case W::PlainDropdown:
    case W::ImageDropdown: set_setting(key, static_cast<float>(as<DropdownWidgetBase>(id).selected())); return nullptr;
    case W::Switch: set_setting(key, static_cast<float>(as<SwitchControl>(id).selected())); return nullptr;
    case W::HSwitch: set_setting(key, static_cast<float>(as<HSwitchControl>(id).selected())); return nullptr;
    case W::GridSwitch: set_setting(key, static_cast<float>(as<GridSwitch>(id).selected())); return nullptr;
    default: return nullptr;
    }
    const bindings::Binding* row = bindings::find(id);
    qor::Parameter* p = plugin.parameter_by_key(key);
    if (row->kind == bindings::Kind::Parameter && p) {
        set_from_position(*p, x);
        return p;
    }
    set_setting(key, static_cast<float>(x));   // a plain 0..1 setting (curves, Xform amount)
    return nullptr;
}

} // namespace Morvane
