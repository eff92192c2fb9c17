#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "editor/layout_table.h"
#include "editor/modulation_targets.h"

namespace qor {
class Control;
class Parameter;
}

// What each control of the editor does, one row per control (or per family
// of controls that differ only in their index), indexed by ControlId beside
// the layout table's row of the same id: what it edits (a host parameter or
// a setting of the sound, by key, for the control's own index or for the
// modulator, Xform or wave slot the editor shows), how its widget's value
// maps onto the stored one and back, what follows an edit, which marks an
// edit sets, its widget's reset value, items and range, its readout and the
// modulation it takes or carries. The editor writes a control through its
// row and sets it back from the same row; refresh_all runs every row back.
//
// Threads: the user-interface thread only. Rows of the sound run under the
// plug-in's command_lock; View rows run without it.
namespace Morvane {
class Editor;
}

namespace Morvane::bindings {

// The kind alone decides which marks an edit sets.
enum class Kind : std::uint8_t {
    Parameter,    // a host-visible parameter: the host hears of the edit; the preset gets its "*"
    Setting,      // a setting of the sound: the project is marked dirty; the preset gets its "*"
    Project,      // kept with the project, not with the preset: the project is marked dirty, no "*"
    Preference,   // kept beside the sound (tools, snapping, drawing): no marks
    View,         // changes what the editor shows, or runs its own step (the browser, the matrix popup):
                  // no lock, no marks, only its after_edit
    Source,       // a modulation source's handle or header: dragged, not edited
};

// Whether an edit of this kind tells the host the project changed.
constexpr bool marks_project_dirty(Kind kind) { return kind == Kind::Setting || kind == Kind::Project; }
// Whether an edit of this kind marks the preset as modified ("*").
constexpr bool marks_preset_modified(Kind kind) { return kind == Kind::Parameter || kind == Kind::Setting; }

// The index a control's key and follow-ups take.
enum class Per : std::uint8_t {
    Control,     // its place in its family: id - first
    Modulator,   // the selected modulator
    Xform,       // the selected Xform
    WaveSlot,    // the wave slot shown in the wave editor
};

// A control's value as its widget holds it: a knob's or slider's position
// 0..1, a toggle's 0 or 1, a dropdown's item, a switch's cell, a spin
// button's number, a ratio's thousandths, a phase bar's degrees, a header's
// modulator type.
using Position = double;

// From the widget's position to the value the row stores, and back.
struct Codec {
    float (*to_value)(Position);
    Position (*to_position)(float value);
};

// The readouts a control's tooltip can show.
enum class Readout : std::uint8_t {
    Parameter,   // the parameter its key names, when it has one
    Level,
    Percent,
    Frequency,
    Ratio,
    Drive,       // follows the distortion type (Editor::distort_fx_update_drive_tooltip)
};

struct SpinRange {
    int lo = 0, hi = 0, initial = 0;
};

inline constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

struct Binding {
    // The value a row reads when it shows a control, and stores after an
    // edit; null: by key, through the parameter or the setting row.
    using Read = float (*)(const Editor&, int index);
    using Store = void (*)(Editor&, int index, float value);
    // For controls that are no single value (shapes, displays, the tune's
    // semitones): how they are shown and written. Write returns the host
    // parameter it changed, or null.
    using Show = void (*)(Editor&, ControlId, int index);
    using Write = qor::Parameter* (*)(Editor&, ControlId, int index);
    // What follows an edit in the editor (for View rows: all an edit does).
    using AfterEdit = void (*)(Editor&, int index);
    // A widget of its own; null: the widget the layout names.
    using Make = std::unique_ptr<qor::Control> (*)(Editor&, const layout::ControlPlace&);

    ControlId first;
    std::uint8_t count = 1;
    Kind kind = Kind::View;
    std::uint32_t key = kNoKey;   // + the index
    Per per = Per::Control;

    Codec codec{};                // null members: the position is the value
    Read read = nullptr;
    Store store = nullptr;
    Show show = nullptr;
    Write write = nullptr;
    AfterEdit after_edit = nullptr;
    bool moves_graphs = false;    // the filter and EQ graphs follow the edit
    // Writing builds wave tables: the moves of a drag wait for the tick, which writes the latest.
    bool waits_for_tick = false;
    ControlId same_as = layout::kNoId;   // a second id of another control: edits go to that one

    double reset = 0.5;           // a knob's reset position; negative: none
    std::span<const char* const> items{};   // a dropdown's items
    const char* unnamed = nullptr;   // what a dropdown shows for a value without an item
    SpinRange spin{};
    Make make = nullptr;
    Readout readout = Readout::Parameter;

    modulation::Target target = modulation::Target::None;
    ModDestination destination{};
    int source = -1;              // the modulation source a drag of the control carries (a ModSlot)

    // Modifiers, chained onto a row builder.
    constexpr Binding coded(Codec c) const { return with([&](Binding& b) { b.codec = c; }); }
    constexpr Binding reading(Read r) const { return with([&](Binding& b) { b.read = r; }); }
    constexpr Binding storing(Store s) const { return with([&](Binding& b) { b.store = s; }); }
    constexpr Binding shown_by(Show s) const { return with([&](Binding& b) { b.show = s; }); }
    constexpr Binding written_by(Write w) const { return with([&](Binding& b) { b.write = w; }); }
    constexpr Binding then(AfterEdit a) const { return with([&](Binding& b) { b.after_edit = a; }); }
    constexpr Binding moving_graphs() const { return with([](Binding& b) { b.moves_graphs = true; }); }
    constexpr Binding waiting_for_tick() const { return with([](Binding& b) { b.waits_for_tick = true; }); }
    constexpr Binding resetting_to(double x) const { return with([&](Binding& b) { b.reset = x; }); }
    constexpr Binding without_reset() const { return resetting_to(-1.0); }
    constexpr Binding offering(std::span<const char* const> names, const char* none = nullptr) const {
        return with([&](Binding& b) {
            b.items = names;
            b.unnamed = none;
        });
    }
    constexpr Binding counting(int lo, int hi, int initial) const {
        return with([&](Binding& b) { b.spin = {lo, hi, initial}; });
    }
    constexpr Binding made_by(Make m) const { return with([&](Binding& b) { b.make = m; }); }
    constexpr Binding reading_out(Readout r) const { return with([&](Binding& b) { b.readout = r; }); }
    constexpr Binding modulating(ModDestination d, modulation::Target t = modulation::Target::Fixed) const {
        return with([&](Binding& b) {
            b.destination = d;
            b.target = t;
        });
    }
    constexpr Binding kept_with_project() const { return with([](Binding& b) { b.kind = Kind::Project; }); }

private:
    template <class F> constexpr Binding with(F change) const {
        Binding b = *this;
        change(b);
        return b;
    }
};

// Every row, in id order; together they cover every id once.
std::span<const Binding> table();
// The row of id (for an id that is a second one of another control, that row of its own).
const Binding& row(ControlId id);
// The same for a number; null for numbers no control has.
const Binding* find(std::uint32_t id);

// Where id lies in its row's family.
inline int index_in_row(const Binding& b, ControlId id) { return static_cast<int>(number(id) - number(b.first)); }
// The index id edits with modulator k, Xform j and wave slot s shown.
int index_of(ControlId id, int k, int j, int s);
// The key id edits with modulator k, Xform j and wave slot s shown.
std::uint32_t key_of(ControlId id, int k, int j, int s);

} // namespace Morvane::bindings
