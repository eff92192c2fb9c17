// The binding table: one row per control, in id order. A row names what the
// control edits and how; the editor's protocol (editor_bindings.cpp) runs
// it. The rows' functions are the editor's own: the table is a member of
// the editor, like the plug-in's settings table.
#include "editor/control_bindings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/default_waves.h"
#include "core/state_keys.h"
#include "editor/editor.h"
#include "engine/filters/filter_type.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/shapes/mseg_editor.h"
#include "widgets/spin/spin_button.h"
#include "widgets/switches/hswitch_control.h"

namespace Morvane {

namespace {

using bindings::Binding;
using bindings::Codec;
using bindings::Kind;
using bindings::Per;
using bindings::Position;
using modulation::Target;
using D = ModDestination;
using Id = ControlId;
namespace k = key;

// ---------------------------------------------------------------- row builders

constexpr Binding binding(Id first, int count, Kind kind, std::uint32_t key, Per per) {
    // Value-initialising the row first gives the fields not set here a defined starting value for
    // the chained calls to build on. The cast of count to eight bits would silently drop higher
    // bits, so a family must have between 1 and 255 controls; covers_every_id_once, run on the
    // finished table, rejects a count of 0.
    Binding b{};
    b.first = first;
    b.count = static_cast<std::uint8_t>(count);
    b.kind = kind;
    b.key = key;
    b.per = per;
    return b;
}
// The key belongs to the first control of the row. key_of adds an index to it, so the keys of a
// family have to be consecutive and in the same order as the ids. With a Per other than Control
// the index comes from the current selection instead, and a single control edits a whole run of
// keys.
constexpr Binding parameter(Id first, int count, std::uint32_t key, Per per = Per::Control) {
    return binding(first, count, Kind::Parameter, key, per);
}
// Some rows pass kNoKey as the key: their widgets hold a whole shape, such as MSEG points or
// harmonics, and name a shown_by and a written_by function that move it in one piece. key_of then
// answers kNoKey whatever the index is.
constexpr Binding sound_setting(Id first, int count, std::uint32_t key, Per per = Per::Control) {
    return binding(first, count, Kind::Setting, key, per);
}
// Kept beside the sound; its row says how it is read and stored.
constexpr Binding preference(Id first, int count = 1) {
    // With no key in the row, key_of gives kNoKey for these controls. The value is reached through
    // the functions chained on afterwards with reading and storing, or left to the widget that
    // made_by builds, as for the zoom menu.
    return binding(first, count, Kind::Preference, bindings::kNoKey, Per::Control);
}
// Runs `act` and nothing else.
constexpr Binding view(Id first, int count, Binding::AfterEdit act) {
    // The action goes in through then(), the same call that names the follow-up of a parameter or
    // setting edit. It therefore receives no value: an action that needs the choice made has to
    // read it from the widget, as show_chosen_page does.
    return binding(first, count, Kind::View, bindings::kNoKey, Per::Control).then(act);
}
// A drag of it carries `first` (a family: first + its place).
constexpr Binding source(Id id, int count, ModSlot first) {
    // Only the first slot is stored, as a plain int. The other members of a family rely on the
    // ModSlot values being consecutive: the third Xform header stands for Xform1 plus 2.
    Binding b = binding(id, count, Kind::Source, bindings::kNoKey, Per::Control);
    b.source = static_cast<int>(first);
    return b;
}
// The row is taken by value and returned changed, so this can wrap a row that is already complete.
// The modulator headers need it because they are settings that choose a type and drag sources at
// the same time, while source() alone would make a row without a key.
constexpr Binding carrying(Binding b, ModSlot first) {
    b.source = static_cast<int>(first);
    return b;
}
// A second id of `other`: its edits are the other's.
constexpr Binding second_id_of(Id id, Id other) {
    // The alias needs a row of its own because the table may have no gap in its ids. row() returns
    // this row and does not follow same_as, and key_of gives kNoKey for the alias, so code that
    // wants the key or the functions has to go to the other id first.
    Binding b = binding(id, 1, Kind::View, bindings::kNoKey, Per::Control);
    b.same_as = other;
    return b;
}

// ---------------------------------------------------------------- codecs

// The noise colour knob: 20 Hz at 0 to 22 kHz at 1, logarithmic.
constexpr float kNoiseLow = 20.0f, kNoiseSpan = 1100.0f;
// The frequency is 20 * 1100^x, so the middle of the knob, x = 0.5, gives 20 * 33.17, about 663
// Hz, and the second function takes 663 back to 0.5. Its max() keeps zero and negative frequencies
// out of the logarithm: anything below 20 Hz shows as position 0. There is no upper limit here, so
// a value above 22 kHz would give a position above 1.
constexpr Codec kNoiseColour{
    [](Position x) { return kNoiseLow * std::pow(kNoiseSpan, static_cast<float>(x)); },
    [](float hz) -> Position { return std::log(std::max(hz, kNoiseLow) / kNoiseLow) / std::log(kNoiseSpan); }};
// The ratio widget counts thousandths.
constexpr Codec kThousandths{[](Position x) { return static_cast<float>(x) / 1000.0f; },
                             [](float ratio) -> Position { return static_cast<double>(ratio) * 1000.0; }};
// A phase bar's degrees as a fraction of a turn.
constexpr Codec kTurns{[](Position degrees) { return static_cast<float>(degrees) / 360.0f; },
                       [](float turns) -> Position { return static_cast<double>(turns * 360.0f); }};
// The bend spin button counts semitones of a range kept in octaves.
constexpr Codec kSemitonesOfOctaves{
    [](Position semitones) { return static_cast<float>(semitones) / 12.0f; },
    [](float octaves) -> Position { return static_cast<double>(std::lround(octaves * 12.0f)); }};
// A two-cell switch whose first cell is the stored "on".
constexpr Codec kFirstCellOn{[](Position cell) { return cell == 0.0 ? 1.0f : 0.0f; },
                             [](float on) -> Position { return on != 0.0f ? 0.0 : 1.0; }};
// A two-cell switch showing its values in the opposite order.
constexpr Codec kReversedCells{[](Position cell) { return static_cast<float>(1 - static_cast<std::int32_t>(cell)); },
                               [](float v) -> Position { return v != 0.0f ? 0.0 : 1.0; }};
// The mode toggle of the wave editor: harmonics when on, else drawn points.
constexpr Codec kHarmonicsWhenOn{
    [](Position on) { return static_cast<float>(static_cast<std::int32_t>(on != 0.0 ? WaveSource::Harmonics
                                                                                      : WaveSource::DrawnPoints)); },
    [](float source) -> Position {
        // Both sides go through the same int-to-float conversion, which is exact for small
        // integers, so comparing floats with == is reliable here. Any source other than Harmonics
        // shows as off, not only DrawnPoints.
        return source == static_cast<float>(static_cast<std::int32_t>(WaveSource::Harmonics)) ? 1.0 : 0.0;
    }};
// A waveform without a name (drawn or custom) shows no item.
constexpr Codec kNamedWaveform{[](Position item) { return static_cast<float>(item); },
                               [](float waveform) -> Position { return waveform < kNamedWaveforms ? waveform : -1.0; }};

// The unison voice counts the spin button offers, by position.
constexpr std::int32_t kUnisonVoices[] = {1, 2, 3, 5, 7};
// Counts that the button does not offer go to the next one up, or to the last: 1, 2 and 3 give
// positions 0, 1 and 2, both 4 and 5 give 3, and 6 or more gives 4. Zero and negative counts give
// 0. This has to agree with kUnisonVoices, so a new entry there means changes here, in the clamp
// of kUnisonPositions and in the counting range of the UnisonVoices row.
constexpr int unison_position(std::int32_t voices) {
    return voices <= 3 ? std::max(voices, 1) - 1 : (voices <= 5 ? 3 : 4);
}
// The clamp comes before the array access, so a position outside 0..4 reads the nearest end entry
// and not memory beyond the table. The offered counts survive the round trip, position 3 giving 5
// voices and 5 voices giving 3. A stored count of 4 does not: it shows at position 3, which writes
// 5.
constexpr Codec kUnisonPositions{
    [](Position p) { return static_cast<float>(kUnisonVoices[std::clamp(static_cast<int>(p), 0, 4)]); },
    [](float voices) -> Position { return unison_position(static_cast<std::int32_t>(voices)); }};

// The Xform source menu leaves out the four Xforms (sources 4..7); a
// negative item chooses nothing.
constexpr int source_item(std::uint8_t source) {
    // Sources 0..3 keep their number and 8..16 move down by four to become items 4..12, which
    // makes thirteen items. The Xforms themselves, 4..7, and anything above 16 give -1, meaning
    // that no item is shown.
    return source < 4 ? source : (source >= 8 && source <= 16 ? source - 4 : -1);
}
// The inverse of source_item for items 0..12: item 3 stays 3, item 4 becomes source 8 and item 12
// becomes 16. The item must not be negative, since -1 would turn into 255 in the cast;
// kXformSourceItem tests the sign before calling this.
constexpr std::uint8_t item_source(int item) { return static_cast<std::uint8_t>(item < 4 ? item : item + 4); }
// A negative item is passed on as -1 and not turned into a source, and the xform_source function
// below drops it, so a menu with nothing chosen leaves the stored source as it was. In the other
// direction the source has to lie within 0..255, the range that the cast to an eight-bit integer
// can take.
constexpr Codec kXformSourceItem{
    [](Position item) { return item < 0.0 ? -1.0f : static_cast<float>(item_source(static_cast<int>(item))); },
    [](float source) -> Position { return source_item(static_cast<std::uint8_t>(source)); }};

// ---------------------------------------------------------------- items

constexpr const char* kXModModes[] = {"Mix", "Ring", "PM", "FM"};
// No codec stands between the menu item and the number stored for this list, nor for the mode,
// type and time base lists around it. The order of the names is therefore part of the stored
// format: "Step" is 3 here because it comes fourth. New names belong at the end, in step with the
// code that interprets the number.
constexpr const char* kHarmonicsModes[] = {"Damped", "Smooth", "Linear", "Step", "Saw", "Square"};
constexpr const char* kDelayModes[] = {"Single", "PP 1:1", "PP 1:1.3", "PP 1:2", "PP 2:1"};
constexpr const char* kDelayTimeBases[] = {"100ms", "1/8", "1/8.", "1/8T"};
constexpr const char* kDistortionTypes[] = {"Soft", "Hard", "Fold", "Crush", "S+H"};
// The MSEG, LFO and XLFO rate menus all offer this list and all use the key LfoRateMode. For one
// modulator they are three views of a single stored number, so the three rows have to keep sharing
// one list.
constexpr const char* kRateModes[] = {"0.1 Hz", "1 Hz", "10 Hz", "1/4", "1/4.", "1/4T"};
constexpr const char* kDrawShapes[] = {"Step", "Pulse", "Down", "Up", "Triangle"};
constexpr const char* kVoiceModes[] = {"Retrigger", "Legato", "Poly"};
// The names are picked from kSourceNames at compile time through item_source, so the menu text
// cannot drift from the item mapping: item 4 gets the name of source 8. The length follows
// kModSourceCount, but source_item has its upper limit of 16 written out, so adding a source means
// changing that limit too.
constexpr auto kXformSources = [] {
    std::array<const char*, kModSourceCount - kXforms> names{};
    for (std::size_t item = 0; item < names.size(); ++item)
        names[item] = modulation::kSourceNames[item_source(static_cast<int>(item))];
    return names;
}();

// The cutoff knobs reset to about 261.6 Hz: a single-precision position
// widened to double.
constexpr double kMiddleCCutoff = static_cast<double>(0.3671533465385437f);

// The variable next holds the id that the coming row must start at. If one row starts at 0 with a
// count of 1 and the next at 1 with a count of 4, the third has to start at 5. A gap, an overlap
// or two rows in the wrong order all show up as a mismatch at the first row affected.
constexpr bool covers_every_id_once(std::span<const Binding> rows) {
    std::uint32_t next = 0;
    for (const Binding& b : rows) {
        // The test for an empty row is needed on its own: a row with count 0 leaves next
        // unchanged, so the row after it could start at the same id and the total would still come
        // out right, while row() would never return the empty one.
        if (number(b.first) != next || b.count == 0) return false;
        next += b.count;
    }
    // The loop cannot notice rows missing after the last one, as there is no further row to
    // compare with. This final comparison catches them, and also a table that runs past the last
    // control.
    return next == kControlCount;
}

} // namespace

// The functions below capture nothing and are constants, which lets the constexpr kRows refer to
// them; the editor they work on arrives as an argument, so one table serves any number of editors.
// The integer argument is the index that index_of describes: the place in the row's family, or the
// selected modulator, Xform or wave slot. The returned span stays valid for the whole run because
// kRows is static.
std::span<const Binding> Editor::control_rows() {
    // Stores through the plug-in's editor setters.
    static constexpr auto store_waveform = [](Editor& e, int s, float v) {
        e.plugin.set_wave_waveform(s, static_cast<std::int32_t>(v));
    };
    // Storing functions take the stored form of the value, not the widget's position. Here
    // kThousandths has already turned position 1500 into a ratio of 1.5.
    static constexpr auto wave_ratio = [](Editor& e, int s, float ratio) { e.plugin.set_wave_ratio(s, ratio); };
    static constexpr auto xmod_mode = [](Editor& e, int o, float v) {
        e.plugin.set_xmod_mode(o, static_cast<std::int32_t>(v));
    };
    static constexpr auto osc_sync = [](Editor& e, int o, float on) { e.plugin.set_osc_switch(o, on != 0.0f); };
    static constexpr auto osc_unison = [](Editor& e, int o, float on) { e.plugin.set_osc_unison(o, on != 0.0f); };
    // Only a change of source makes the slot's wave a custom one.
    static constexpr auto wave_source = [](Editor& e, int s, float v) {
        const auto source = static_cast<WaveSource>(static_cast<std::int32_t>(v));
        if (e.plugin.wave_slots[static_cast<std::size_t>(s)].source != source) e.plugin.set_wave_source(s, source);
    };
    static constexpr auto harmonics_mode = [](Editor& e, int s, float v) {
        const auto mode = static_cast<std::int32_t>(v);
        // A negative mode, which no item of the list stands for, is ignored. Choosing the mode
        // that is already set does not call the setter either, though the row's follow-up is named
        // separately and does not depend on this test.
        if (mode >= 0 && e.plugin.wave_slots[static_cast<std::size_t>(s)].harmonics_setting != mode)
            e.plugin.set_wave_harmonics_setting(s, mode);
    };
    static constexpr auto phaser_polarity = [](Editor& e, int, float on) { e.plugin.set_phaser_polarity(on != 0.0f); };
    static constexpr auto mod_unipolar = [](Editor& e, int k, float on) { e.plugin.set_mod_unipolar(k, on != 0.0f); };
    static constexpr auto mod_attack = [](Editor& e, int k, float x) { e.plugin.set_mod_attack(k, x); };
    static constexpr auto mod_decay = [](Editor& e, int k, float x) { e.plugin.set_mod_decay(k, x); };
    static constexpr auto mod_sustain = [](Editor& e, int k, float x) { e.plugin.set_mod_sustain(k, x); };
    static constexpr auto mod_release = [](Editor& e, int k, float x) { e.plugin.set_mod_release(k, x); };
    // The phase arrives as a fraction of a turn, since kTurns divides the degrees of the bar by
    // 360: 90 degrees come in as 0.25 and a full 360 as 1.0, which is not wrapped to 0 here. The
    // LFO and XLFO phase rows share both this function and their key.
    static constexpr auto lfo_start_phase = [](Editor& e, int k, float turns) { e.plugin.set_lfo_start_phase(k, turns); };
    static constexpr auto xform_source = [](Editor& e, int j, float v) {
        // This is where the -1 from kXformSourceItem ends. The test has to come before the cast,
        // because converting a negative float such as -1 to an unsigned integer is undefined in
        // C++.
        if (v < 0.0f) return;
        const auto source = static_cast<std::uint8_t>(v);
        // The Xforms' sources lie under consecutive keys, so Xform j uses XformSource + j. The
        // value is stored from the integer and not from v itself, so a whole number is kept. The
        // polarity that follows is worked out from this same integer, and the two lines must stay
        // together for the pair to agree.
        e.set_setting(key::XformSource + static_cast<std::uint32_t>(j), static_cast<float>(source));
        // Whether the output swings around zero follows the new source.
        e.plugin.set_xform_unipolar(j, !e.plugin.source_is_bipolar(source));
    };
    // The slew knob moves its parameter, which the host does not see.
    static constexpr auto xform_slew = [](Editor& e, int j, float x) {
        // The row is a setting, yet its key names a parameter, and the lookup result is
        // dereferenced at once, so each key XformSmoothing + j must belong to a registered
        // parameter. The knob's 0..1 is spread linearly over the parameter's range: with limits of
        // 0 and 2, x = 0.25 sets 0.5. The clamp holds the result to the limits if x or the
        // rounding goes beyond them. The key is queued after the new value is in place, and that
        // order should be kept.
        const std::uint32_t slew_key = key::XformSmoothing + static_cast<std::uint32_t>(j);
        qor::Parameter& slew = *e.plugin.parameter_by_key(slew_key);
        slew.set(slew.clamp(slew.min + (slew.max - slew.min) * x));
        e.plugin.queue_key(slew_key);
    };
    // n is a number of voices, one of 1, 2, 3, 5 and 7, because kUnisonPositions has already
    // translated the button's position. The range 0..4 in the row's counting call is in positions,
    // not voices.
    static constexpr auto unison_voices = [](Editor& e, int, float n) {
        e.plugin.set_unison_voices(static_cast<std::int32_t>(n));
    };
    static constexpr auto voice_mode = [](Editor& e, int, float v) {
        e.plugin.set_voice_mode(static_cast<std::int32_t>(v));
    };
    static constexpr auto oversampling = [](Editor& e, int, float on) { e.plugin.set_oversampling(on != 0.0f); };

    // What the editor keeps for itself, and the shape editors' preferences kept in the plug-in object.
    static constexpr auto wave_tool_toggled = [](Editor& e, int i, float) {
        // The value passed in is ignored and the kept flag is flipped, so this must run exactly
        // once for each click: a second call for the same click would undo the first. It also
        // means that the flag and the button agree only if they started out equal.
        e.wave_tools_[static_cast<std::size_t>(i)] = !e.wave_tools_[static_cast<std::size_t>(i)];
    };
    static constexpr auto wave_grid = [](const Editor& e, int i) {
        return static_cast<float>(e.wave_grid_[static_cast<std::size_t>(i)]);
    };
    static constexpr auto set_wave_grid = [](Editor& e, int i, float n) {
        e.wave_grid_[static_cast<std::size_t>(i)] = static_cast<int>(n);
    };
    static constexpr auto follow = [](const Editor& e, int) { return e.follow_ ? 1.0f : 0.0f; };
    static constexpr auto set_follow = [](Editor& e, int, float on) { e.follow_ = on != 0.0f; };
    static constexpr auto draw_shape = [](const Editor& e, int) { return static_cast<float>(e.draw_shape_); };
    static constexpr auto set_draw_shape = [](Editor& e, int, float v) { e.draw_shape_ = static_cast<int>(v); };
    static constexpr auto snap = [](const Editor& e, int) { return e.plugin.shape_editor_toggle_a ? 1.0f : 0.0f; };
    static constexpr auto set_snap = [](Editor& e, int, float on) { e.plugin.shape_editor_toggle_a = on != 0.0f; };
    static constexpr auto draw_mode = [](const Editor& e, int) { return e.plugin.shape_editor_toggle_b ? 1.0f : 0.0f; };
    static constexpr auto set_draw_mode = [](Editor& e, int, float on) { e.plugin.shape_editor_toggle_b = on != 0.0f; };
    static constexpr auto grid_columns = [](const Editor& e, int) { return static_cast<float>(e.plugin.grid_divisions_x); };
    static constexpr auto set_grid_columns = [](Editor& e, int, float n) {
        e.plugin.grid_divisions_x = static_cast<std::int32_t>(n);
    };
    static constexpr auto grid_rows = [](const Editor& e, int) { return static_cast<float>(e.plugin.grid_divisions_y); };
    static constexpr auto set_grid_rows = [](Editor& e, int, float n) {
        e.plugin.grid_divisions_y = static_cast<std::int32_t>(n);
    };
    // The 0 and 1 returned here are cell numbers of the page switch, with the synth page in the
    // first cell. show_chosen_page passes the selected cell to show_page, so the two have to use
    // the same numbering. band_shown and show_chosen_band form a similar pair for the equalizer
    // band.
    static constexpr auto page_shown = [](const Editor& e, int) { return e.synth_page_shown() ? 0.0f : 1.0f; };
    static constexpr auto band_shown = [](const Editor& e, int) { return static_cast<float>(e.eq_band_); };

    // Views: what their edit does.
    static constexpr auto show_chosen_page = [](Editor& e, int) {
        // A view's action gets no value, so the cell is read from the widget. The control with
        // this id has to be an HSwitchControl, or a type derived from it, for as() to give
        // something usable.
        e.show_page(e.as<HSwitchControl>(Id::PageSwitch).selected());
    };
    static constexpr auto show_chosen_folder = [](Editor& e, int) { e.show_chosen_folder(); };
    static constexpr auto load_dropdown_choice = [](Editor& e, int) { e.load_dropdown_choice(); };
    static constexpr auto load_list_choice = [](Editor& e, int) { e.load_list_choice(); };
    // The slot's display was clicked: it opens the wave editor, or closes it when it shows this slot.
    static constexpr auto toggle_wave_editor = [](Editor& e, int s) {
        // Both conditions are needed. With the editor open on slot 2, a click on display 2 closes
        // it, while a click on display 1 goes to the other branch and calls open_wave_editor
        // without closing first, so that method has to cope with an editor that is already open.
        if (e.wave_editor_open() && e.wave_slot_ == s) e.close_wave_editor();
        else e.open_wave_editor(s);
    };
    static constexpr auto show_chosen_band = [](Editor& e, int) {
        e.show_eq_band(e.as<HSwitchControl>(Id::EqEditBand).selected());
    };
    static constexpr auto add_matrix_row = [](Editor& e, int) { e.matrix_control_changed(Id::MatrixAdd); };
    static constexpr auto change_matrix_rows = [](Editor& e, int) { e.matrix_control_changed(Id::MatrixRows); };

    // What follows an edit.
    static constexpr auto show_slot_wave = [](Editor& e, int s) {
        // The slot's small display is redrawn in every case, but the large editor only when it is
        // open on this same slot. A waveform chosen for slot 3 thus leaves an editor showing slot
        // 0 alone.
        e.show_wave_display(s);
        if (e.wave_editor_open() && e.wave_slot_ == s) e.fill_wave_editor();
    };
    static constexpr auto show_oscillator_waves = [](Editor& e, int o) {
        // Each oscillator owns two neighbouring wave slots: oscillator 0 has slots 0 and 1,
        // oscillator 1 has slots 2 and 3. Both displays are redrawn because the oscillator's on
        // switch concerns its two waves together.
        e.show_wave_display(2 * o);
        e.show_wave_display(2 * o + 1);
    };
    static constexpr auto refill_wave_editor = [](Editor& e, int s) {
        // For edits that replace what the wave editor has to show, namely the source and the
        // harmonics mode. The harmonics and points rows use show_edited_wave instead, which does
        // the rest but leaves the editor's contents alone, as the edit was made in them. Both
        // refresh the waveform menu, because its item can change to the custom entry as a result.
        e.fill_wave_editor();
        e.show_wave_display(s);
        e.show_value(wave_waveform(s));
    };
    static constexpr auto show_edited_wave = [](Editor& e, int s) {
        e.show_wave_display(s);
        e.show_value(wave_waveform(s));   // "Custom"
    };
    static constexpr auto apply_shape_preferences = [](Editor& e, int) { e.apply_shape_preferences(); };
    static constexpr auto show_envelope = [](Editor& e, int) { e.show_envelope(); };
    static constexpr auto show_xform_dimming = [](Editor& e, int) { e.show_xform_dimming(); };
    static constexpr auto show_drive_readout = [](Editor& e, int) { e.distort_fx_update_drive_tooltip(); };
    static constexpr auto show_filter_link = [](Editor& e, int) { e.show_filter_link(); };
    // The band is a constant here because each shape switch has a row of its own with a count of
    // 1, so the index cannot tell the two bands apart. The same holds for write_filter_1 and
    // write_filter_2. Editing a band's shape also brings that band into view.
    static constexpr auto show_band_1 = [](Editor& e, int) { e.show_eq_band(0); };
    static constexpr auto show_band_2 = [](Editor& e, int) { e.show_eq_band(1); };
    static constexpr auto select_header = [](Editor& e, int k) { e.select_header(k); };
    static constexpr auto show_fixed_pitch = [](Editor& e, int) { e.show_fixed_pitch(); };

    // Shapes and displays, shown and written whole.
    static constexpr auto show_display = [](Editor& e, ControlId, int s) { e.show_wave_display(s); };
    // All the functions for showing a control whole share one signature, which includes the
    // control's id. Most find their widget through the editor method they call and leave the id
    // unnamed; show_tune needs it to reach its spin button.
    static constexpr auto show_harmonics = [](Editor& e, ControlId, int s) { e.show_harmonics(s); };
    // A function that writes a control whole returns the parameter it set, as write_tune does, or
    // null when the edit went somewhere other than a single parameter. The null is a normal result
    // here and does not signal a failure, so a caller has to test the pointer before using it.
    static constexpr auto write_harmonics = [](Editor& e, ControlId, int s) -> qor::Parameter* {
        e.write_harmonics(s);
        return nullptr;
    };
    static constexpr auto show_wave_points = [](Editor& e, ControlId, int s) { e.show_wave_points(s); };
    static constexpr auto write_wave_points = [](Editor& e, ControlId, int s) -> qor::Parameter* {
        e.write_wave_points(s);
        return nullptr;
    };
    static constexpr auto show_mseg_points = [](Editor& e, ControlId, int k) { e.show_mseg_points(k); };
    static constexpr auto write_mseg_points = [](Editor& e, ControlId, int k) -> qor::Parameter* {
        e.write_mseg_points(k);
        return nullptr;
    };
    static constexpr auto show_xlfo_points = [](Editor& e, ControlId, int k) { e.show_xlfo_points(k); };
    static constexpr auto write_xlfo_points = [](Editor& e, ControlId, int k) -> qor::Parameter* {
        e.write_xlfo_points(k);
        return nullptr;
    };
    static constexpr auto show_xform_curve = [](Editor& e, ControlId, int j) {
        e.show_xform_curve(j);
        e.show_xform_dimming();
    };
    static constexpr auto write_xform_curve = [](Editor& e, ControlId, int j) -> qor::Parameter* {
        e.write_xform_curve(j);
        return nullptr;
    };
    // A filter's switch and type are written together.
    static constexpr auto write_filter_1 = [](Editor& e, ControlId, int) -> qor::Parameter* {
        e.write_filter(0);
        return nullptr;
    };
    static constexpr auto write_filter_2 = [](Editor& e, ControlId, int) -> qor::Parameter* {
        e.write_filter(1);
        return nullptr;
    };
    // The tune spin button counts whole semitones of the parameter's display.
    static constexpr auto show_tune = [](Editor& e, ControlId id, int) {
        // Rounding, and not truncating, matters because the displayed value may fall just short of
        // a whole number: 2.9999 shows as 3, and -1.6 as -2. A tune set between semitones, say
        // 1.4, shows as 1 while the parameter keeps its 1.4 until the button is edited.
        e.as<SpinButton>(id).set_value(static_cast<int>(std::lround(e.plugin.tune.display())));
    };
    static constexpr auto write_tune = [](Editor& e, ControlId id, int) -> qor::Parameter* {
        qor::Parameter& tune = e.plugin.tune;
        // The button's number is in display units, so it passes through from_display before the
        // clamp, which works in the parameter's own units; swapping the two would compare
        // semitones with the wrong limits. As the button holds whole numbers, an edit replaces any
        // fraction the tune had before.
        tune.set(tune.clamp(tune.from_display(static_cast<float>(e.as<SpinButton>(id).value()))));
        return &tune;
    };

    // Widgets of their own.
    static constexpr auto preset_dropdown = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_dropdown(place, {e.plugin.preset_name});
    };
    static constexpr auto polarity_switch = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_two_cells(place, 37, 1, e.skin().mask(132).view());
    };
    static constexpr auto chorus_shape_switch = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_two_cells(place, 28, 0, e.skin().label_cell(place.cell, 2));
    };
    static constexpr auto band_1_switch = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_two_cells(place, 26, 4, e.skin().columns(136, 0, 52));
    };
    static constexpr auto band_2_switch = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_two_cells(place, 26, 4, e.skin().columns(136, 26, 52));
    };
    static constexpr auto band_selector = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_band_selector(place);
    };
    static constexpr auto zoom_menu = [](Editor& e, const layout::ControlPlace& place) {
        return e.make_zoom_menu(place);
    };
    // XLFO shapes loop.
    static constexpr auto looping_shape_editor = [](Editor& e, const layout::ControlPlace& place) {
        // The concrete type is kept in shape while its options are set, because the setters belong
        // to the shape editor and are out of reach once the pointer has become a plain
        // qor::Control. The explicit conversion at the end also gives the lambda the return type
        // of the general widget, with ownership passing to the caller. The two factories below
        // work in the same way.
        auto shape = e.make_shape_editor(place);
        shape->set_linked_ends(true);
        return std::unique_ptr<qor::Control>(std::move(shape));
    };
    // Xform curves map 0..1 onto 0..1.
    static constexpr auto curve_editor = [](Editor& e, const layout::ControlPlace& place) {
        auto shape = e.make_shape_editor(place);
        shape->set_fixed_length(true);
        shape->set_centre_lines(true, true);
        return std::unique_ptr<qor::Control>(std::move(shape));
    };
    // A cycle of the wave, drawn as straight lines.
    static constexpr auto wave_editor = [](Editor& e, const layout::ControlPlace& place) {
        auto shape = e.make_shape_editor(place);
        shape->set_fixed_length(true);
        shape->set_curves_editable(false);
        shape->set_centre_lines(false, true);
        return std::unique_ptr<qor::Control>(std::move(shape));
    };

    using bindings::Readout;
    // Rows must stand in the order of the ControlId values, and a row with a count covers that
    // many consecutive ids. A new control therefore needs its row, or a larger count, at the
    // matching place. The limits given to counting are widget positions, before any codec: the
    // bend range counts 0..24 semitones, and its 2 is stored as 2 / 12, about 0.167 octaves. A
    // row's last argument, Per, decides whether its index comes from the id or from the current
    // selection.
    static constexpr Binding kRows[] = {
        // Top bar and the preset browser.
        view(Id::PageSwitch, 1, show_chosen_page).reading(page_shown),
        view(Id::FolderList, 1, show_chosen_folder),
        view(Id::PresetDropdown, 1, load_dropdown_choice).made_by(preset_dropdown),
        view(Id::PresetList, 1, load_list_choice),

        // Wave slots s = 0..3.
        sound_setting(Id::Osc1WaveAWaveform, kWaveSlots, k::WaveWaveform)
            .coded(kNamedWaveform)
            .storing(store_waveform)
            .offering(kWaveformNames, "Custom")
            .then(show_slot_wave),
        view(Id::Osc1WaveADisplay, kWaveSlots, toggle_wave_editor).shown_by(show_display),
        sound_setting(Id::Osc1WaveARatio, kWaveSlots, k::WaveRatio)
            .coded(kThousandths)
            .storing(wave_ratio)
            .reading_out(Readout::Ratio)
            .modulating(D::OscPitch, Target::WaveRatio),
        sound_setting(Id::Osc1WaveAPhase, kWaveSlots, k::WavePhase).modulating(D::OscPhase, Target::WavePhase),
        sound_setting(Id::Osc1WaveAFollowsPhase, kWaveSlots, k::WaveFollowsPhase),
        sound_setting(Id::Osc1WaveAFollowsPitch, kWaveSlots, k::WaveFollowsPitch),

        // Oscillators o = 0..1.
        sound_setting(Id::Osc1NoiseColor, kOscillators, k::NoiseColor).coded(kNoiseColour).without_reset(),
        sound_setting(Id::Osc1NoiseHighpass, kOscillators, k::NoiseHighpass),
        sound_setting(Id::Osc1NoiseLowpass, kOscillators, k::NoiseLowpass),
        sound_setting(Id::Osc1On, kOscillators, k::OscOn).then(show_oscillator_waves),
        parameter(Id::Osc1XMod, kOscillators, k::OscXMod).reading_out(Readout::Percent).modulating(D::Osc1XMod),
        sound_setting(Id::Osc1XModMode, kOscillators, k::OscXModMode).storing(xmod_mode).offering(kXModModes),
        sound_setting(Id::Osc1Sync, kOscillators, k::WindowSync).storing(osc_sync),
        parameter(Id::Osc1Amp, kOscillators, k::OscAmp).reading_out(Readout::Level).modulating(D::Osc1Amp),
        sound_setting(Id::Osc1BypassFilters, kOscillators, k::OscBypassFilters),
        sound_setting(Id::Osc1Unison, kOscillators, k::OscUnison).storing(osc_unison),

        // The wave editor, for the slot it shows.
        sound_setting(Id::WaveEditorSource, 1, k::WaveSource, Per::WaveSlot)
            .coded(kHarmonicsWhenOn)
            .storing(wave_source)
            .then(refill_wave_editor),
        sound_setting(Id::WaveEditorHarmonics, 1, bindings::kNoKey, Per::WaveSlot)
            .shown_by(show_harmonics)
            .written_by(write_harmonics)
            .waiting_for_tick()
            .then(show_edited_wave),
        sound_setting(Id::WaveEditorHarmonicsMode, 1, k::WaveHarmonics, Per::WaveSlot)
            .storing(harmonics_mode)
            .offering(kHarmonicsModes)
            .then(refill_wave_editor),
        preference(Id::WaveEditorDrawMode, 2).storing(wave_tool_toggled).then(apply_shape_preferences),
        preference(Id::WaveEditorGridColumns, 2)
            .reading(wave_grid)
            .storing(set_wave_grid)
            .counting(1, 16, 4)
            .then(apply_shape_preferences),
        sound_setting(Id::WaveEditorPoints, 1, bindings::kNoKey, Per::WaveSlot)
            .shown_by(show_wave_points)
            .written_by(write_wave_points)
            .waiting_for_tick()
            .made_by(wave_editor)
            .then(show_edited_wave),

        // Filters.
        sound_setting(Id::Filter1On, 1, k::Filter1On).written_by(write_filter_1).moving_graphs(),
        sound_setting(Id::Filter1Type, 1, k::Filter1Type)
            .written_by(write_filter_1)
            .offering(kFilterTypeNames)
            .moving_graphs(),
        parameter(Id::Filter1Cutoff, 1, k::Filter1Cutoff)
            .resetting_to(kMiddleCCutoff)
            .reading_out(Readout::Frequency)
            .modulating(D::Filter1Cutoff)
            .moving_graphs(),
        parameter(Id::Filter1Q, 1, k::Filter1Q)
            .without_reset()
            .reading_out(Readout::Percent)
            .modulating(D::Filter1Reso)
            .moving_graphs(),
        sound_setting(Id::Filter2On, 1, k::Filter2On).written_by(write_filter_2).moving_graphs(),
        sound_setting(Id::Filter2Type, 1, k::Filter2Type)
            .written_by(write_filter_2)
            .offering(kFilterTypeNames)
            .moving_graphs(),
        parameter(Id::Filter2Cutoff, 1, k::Filter2Cutoff)
            .resetting_to(kMiddleCCutoff)
            .reading_out(Readout::Frequency)
            .modulating(D::Filter2Cutoff)
            .moving_graphs(),
        parameter(Id::Filter2Q, 1, k::Filter2Q)
            .without_reset()
            .reading_out(Readout::Percent)
            .modulating(D::Filter2Reso)
            .moving_graphs(),
        sound_setting(Id::FilterRouting, 1, k::FilterRouting).moving_graphs(),
        sound_setting(Id::FilterLink, 1, k::FilterLink).then(show_filter_link).moving_graphs(),
        parameter(Id::FilterOffset, 1, k::FilterOffset).modulating(D::FilterOffset).moving_graphs(),
        parameter(Id::FilterBalance, 1, k::FilterBalance).modulating(D::FilterBalance).moving_graphs(),

        // Effects.
        sound_setting(Id::PhaserOn, 1, k::PhaserOn),
        sound_setting(Id::PhaserPolarity, 1, k::PhaserPolarity)
            .coded(kFirstCellOn)
            .storing(phaser_polarity)
            .made_by(polarity_switch),
        parameter(Id::PhaserFreq, 1, k::PhaserFreq).modulating(D::PhaserFreq),
        parameter(Id::PhaserFeedback, 1, k::PhaserFeedback),
        sound_setting(Id::ChorusOn, 1, k::ChorusOn),
        sound_setting(Id::ChorusShape, 1, k::ChorusShape).made_by(chorus_shape_switch),
        sound_setting(Id::ChorusTwoVoices, 1, k::ChorusTwoVoices),
        parameter(Id::ChorusRate, 1, k::ChorusRate).modulating(D::ChorusRate),
        parameter(Id::ChorusDepth, 1, k::ChorusDepth).modulating(D::ChorusDepth),
        parameter(Id::ChorusMix, 1, k::ChorusMix).modulating(D::ChorusMix),
        sound_setting(Id::ReverbOn, 1, k::ReverbOn),
        sound_setting(Id::ReverbDiffusion, 1, k::ReverbDiffusion),
        parameter(Id::ReverbSize, 1, k::ReverbSize),
        parameter(Id::ReverbColor, 1, k::ReverbColor),
        parameter(Id::ReverbTime, 1, k::ReverbTime).modulating(D::ReverbTime),
        parameter(Id::ReverbMix, 1, k::ReverbMix).modulating(D::ReverbMix),
        sound_setting(Id::DelayOn, 1, k::DelayOn),
        sound_setting(Id::DelayMode, 1, k::DelayMode).offering(kDelayModes),
        sound_setting(Id::DelayTimeBase, 1, k::DelayTimeBase).offering(kDelayTimeBases),
        parameter(Id::DelayFactor, 1, k::DelayFactor).modulating(D::DelayFactor),
        parameter(Id::DelayColor, 1, k::DelayColor),
        parameter(Id::DelayFeedback, 1, k::DelayFeedback).modulating(D::DelayFeedback),
        parameter(Id::DelayMix, 1, k::DelayMix).modulating(D::DelayMix),
        sound_setting(Id::DistortOn, 1, k::DistortOn),
        sound_setting(Id::DistortType, 1, k::DistortType).offering(kDistortionTypes).then(show_drive_readout),
        parameter(Id::DistortDrive, 1, k::DistortDrive).reading_out(Readout::Drive).modulating(D::DistortGain),
        parameter(Id::DistortOutput, 1, k::DistortOutput).modulating(D::DistortOutput),
        sound_setting(Id::EqOn, 1, k::EqOn).moving_graphs(),
        view(Id::EqEditBand, 1, show_chosen_band).reading(band_shown).made_by(band_selector),
        sound_setting(Id::Eq1Shape, 1, k::Eq1Shape).then(show_band_1).made_by(band_1_switch).moving_graphs(),
        sound_setting(Id::Eq2Shape, 1, k::Eq2Shape)
            .coded(kReversedCells)
            .then(show_band_2)
            .made_by(band_2_switch)
            .moving_graphs(),
        parameter(Id::EqFreq1, 1, k::EqFreq1).modulating(D::EqFreq1).moving_graphs(),
        parameter(Id::EqFreq2, 1, k::EqFreq2).modulating(D::EqFreq2).moving_graphs(),
        parameter(Id::EqQ1, 1, k::EqQ1).moving_graphs(),
        parameter(Id::EqQ2, 1, k::EqQ2).moving_graphs(),
        parameter(Id::EqGain1, 1, k::EqGain1).modulating(D::EqGain1).moving_graphs(),
        parameter(Id::EqGain2, 1, k::EqGain2).modulating(D::EqGain2).moving_graphs(),

        // Sources and macros.
        source(Id::NoteSource, 1, ModSlot::Note),
        source(Id::VelocitySource, 1, ModSlot::Velocity),
        parameter(Id::MacroX, 2, k::MacroX).without_reset(),
        source(Id::MacroXSource, 1, ModSlot::MacroX),
        source(Id::MacroYSource, 1, ModSlot::MacroY),

        // Headers: a modulator's type, then the Xforms; a drag carries their output.
        carrying(sound_setting(Id::Mod1Header, kModulators, k::ModType).then(select_header), ModSlot::Mod1),
        source(Id::Xform1Header, kXforms, ModSlot::Xform1),

        // The modulator panels, for the selected modulator k.
        parameter(Id::ModAmount, 1, k::ModAmp, Per::Modulator)
            .resetting_to(1.0)
            .modulating(D::Mod1Amp, Target::SelectedModulator),
        parameter(Id::ModRate, 1, k::ModRate, Per::Modulator).modulating(D::Mod1Rate, Target::SelectedModulator),
        sound_setting(Id::ModUnipolar, 1, k::ModUnipolar, Per::Modulator).storing(mod_unipolar),
        sound_setting(Id::ModAttack, 1, k::ModAttack, Per::Modulator)
            .storing(mod_attack)
            .without_reset()
            .then(show_envelope),
        sound_setting(Id::ModDecay, 1, k::ModDecay, Per::Modulator)
            .storing(mod_decay)
            .without_reset()
            .then(show_envelope),
        sound_setting(Id::ModSustain, 1, k::ModSustain, Per::Modulator)
            .storing(mod_sustain)
            .without_reset()
            .then(show_envelope),
        sound_setting(Id::ModRelease, 1, k::ModRelease, Per::Modulator)
            .storing(mod_release)
            .without_reset()
            .then(show_envelope),
        sound_setting(Id::ModAttackCurve, 1, k::ModAttackCurve, Per::Modulator).then(show_envelope),
        sound_setting(Id::ModDecayCurve, 1, k::ModDecayCurve, Per::Modulator).then(show_envelope),
        sound_setting(Id::MsegPoints, 1, bindings::kNoKey, Per::Modulator)
            .shown_by(show_mseg_points)
            .written_by(write_mseg_points),
        sound_setting(Id::MsegRateMode, 1, k::LfoRateMode, Per::Modulator).offering(kRateModes),
        preference(Id::ShapeFollow).reading(follow).storing(set_follow).then(apply_shape_preferences),
        preference(Id::ShapeDrawStyle)
            .reading(draw_shape)
            .storing(set_draw_shape)
            .offering(kDrawShapes)
            .then(apply_shape_preferences),
        preference(Id::ShapeSnap).reading(snap).storing(set_snap).then(apply_shape_preferences),
        preference(Id::ShapeDrawMode).reading(draw_mode).storing(set_draw_mode).then(apply_shape_preferences),
        preference(Id::ShapeGridColumns)
            .reading(grid_columns)
            .storing(set_grid_columns)
            .counting(1, 16, 4)
            .kept_with_project()
            .then(apply_shape_preferences),
        preference(Id::ShapeGridRows)
            .reading(grid_rows)
            .storing(set_grid_rows)
            .counting(1, 16, 4)
            .kept_with_project()
            .then(apply_shape_preferences),
        sound_setting(Id::LfoShape, 1, k::LfoShape, Per::Modulator),
        sound_setting(Id::LfoRateMode, 1, k::LfoRateMode, Per::Modulator).offering(kRateModes),
        sound_setting(Id::LfoGlobal, 1, k::LfoGlobal, Per::Modulator),
        sound_setting(Id::LfoPhase, 1, k::LfoStartPhase, Per::Modulator).coded(kTurns).storing(lfo_start_phase),
        sound_setting(Id::XlfoPoints, 1, bindings::kNoKey, Per::Modulator)
            .shown_by(show_xlfo_points)
            .written_by(write_xlfo_points)
            .made_by(looping_shape_editor),
        sound_setting(Id::XlfoRateMode, 1, k::LfoRateMode, Per::Modulator).offering(kRateModes),
        sound_setting(Id::XlfoGlobal, 1, k::LfoGlobal, Per::Modulator),
        sound_setting(Id::XlfoPhase, 1, k::LfoStartPhase, Per::Modulator).coded(kTurns).storing(lfo_start_phase),

        // The Xform panel, for the selected Xform j.
        sound_setting(Id::XformCurve, 1, bindings::kNoKey, Per::Xform)
            .shown_by(show_xform_curve)
            .written_by(write_xform_curve)
            .made_by(curve_editor),
        sound_setting(Id::XformAmount, 1, k::XformAmplitude, Per::Xform)
            .resetting_to(1.0)
            .modulating(D::ModXform1Amp, Target::SelectedXform),
        sound_setting(Id::XformSource, 1, k::XformSource, Per::Xform)
            .coded(kXformSourceItem)
            .storing(xform_source)
            .offering(kXformSources, "None")
            .then(show_xform_dimming),
        sound_setting(Id::XformSlew, 1, k::XformSmoothing, Per::Xform).storing(xform_slew).without_reset(),
        second_id_of(Id::XformSourceAlias, Id::XformSource),

        // Pitch, voice, unison and output.
        parameter(Id::Glide, 1, k::Glide).without_reset(),
        parameter(Id::Tune, 1, k::Tune)
            .shown_by(show_tune)
            .written_by(write_tune)
            .counting(-24, 24, 0)
            .modulating(D::Tune, Target::TuneSpin),
        sound_setting(Id::FixedPitch, 1, k::FixedPitchOn).then(show_fixed_pitch),
        sound_setting(Id::FixedNote, 1, k::FixedNote).counting(0, 127, 48).modulating(D::Tune, Target::TuneSpin),
        sound_setting(Id::BendRange, 1, k::BendRange).coded(kSemitonesOfOctaves).counting(0, 24, 2),
        parameter(Id::UnisonDetune, 1, k::UnisonDetune).without_reset(),
        parameter(Id::UnisonStereo, 1, k::UnisonStereo).without_reset(),
        sound_setting(Id::UnisonVoices, 1, k::UnisonVoices)
            .coded(kUnisonPositions)
            .storing(unison_voices)
            .counting(0, 4, 0),
        sound_setting(Id::VoiceMode, 1, k::VoiceMode).storing(voice_mode).offering(kVoiceModes),
        parameter(Id::VoicePan, 1, k::VoicePan).modulating(D::VoicePan),
        sound_setting(Id::Oversampling, 1, k::Oversampling).storing(oversampling).kept_with_project(),
        sound_setting(Id::EffectsOn, 1, k::EffectsOn),
        parameter(Id::MasterVolume, 1, k::MasterVolume).resetting_to(0.75),

        // The matrix popup: its own steps, with their own marks.
        view(Id::MatrixAdd, 1, add_matrix_row),
        view(Id::MatrixRows, 1, change_matrix_rows),

        // The zoom menu: the user's own, kept in the preferences file; its choice reaches the host on the tick.
        preference(Id::ZoomMenu).made_by(zoom_menu),
    };
    // A missing, doubled or misplaced row stops the build here. The lookup in bindings::row
    // depends on this: it fills one pointer per control and later dereferences it without a test,
    // which is sound only if the rows leave no id out and stay within kControlCount.
    static_assert(covers_every_id_once(kRows));
    return kRows;
}

namespace bindings {

// The free functions in this namespace reach the rows through this call alone, so they need
// nothing else from Editor. Repeated calls return the same rows.
std::span<const Binding> table() { return Editor::control_rows(); }

const Binding& row(ControlId id) {
    // The index is built on the first call, and C++ guarantees that this happens once even if
    // several threads arrive together. Each id of a family points to the same row: one with first
    // 10 and count 4 fills entries 10 to 13. The pointers stay valid because the rows are static.
    // The id must be a real control below kControlCount, as it is not checked; for a number that
    // may be anything, use find.
    static const auto index = [] {
        std::array<const Binding*, kControlCount> rows{};
        for (const Binding& b : table())
            for (std::uint32_t n = 0; n < b.count; ++n) rows[number(b.first) + n] = &b;
        return rows;
    }();
    return *index[number(id)];
}

// The range test comes before the lookup because row() does not check its argument. A negative
// number converted to the unsigned id becomes very large and so gives null as well. The caller has
// to handle the null.
const Binding* find(std::uint32_t id) { return id < kControlCount ? &row(static_cast<ControlId>(id)) : nullptr; }

// k, j and s are the selected modulator, Xform and wave slot; the row's Per picks at most one of
// them and the others are ignored. The second oscillator's level control gives its place in the
// family, 1, whatever is selected, while the modulator rate knob with k = 2 gives 2. The return
// after the switch is reached only by a Per value outside the four cases. The id must be valid, as
// for row().
int index_of(ControlId id, int k, int j, int s) {
    const Binding& b = row(id);
    switch (b.per) {
    case Per::Control: return index_in_row(b, id);
    case Per::Modulator: return k;
    case Per::Xform: return j;
    case Per::WaveSlot: return s;
    }
    return 0;
}

// The test for kNoKey has to come first: adding an index to it would produce a number that no
// longer reads as "no key" and might match a real one. Otherwise the result is the row's key plus
// the index, so the attack knob with modulator k = 2 selected gives ModAttack + 2. The same
// control yields a different key once the selection changes, so the result should not be kept
// across such a change.
std::uint32_t key_of(ControlId id, int k, int j, int s) {
    const Binding& b = row(id);
    return b.key == kNoKey ? kNoKey : b.key + static_cast<std::uint32_t>(index_of(id, k, j, s));
}

} // namespace bindings

} // namespace Morvane
