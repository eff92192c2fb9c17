#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "editor/layout_table.h"
#include "engine/modulators/mod_matrix.h"

// Which destination of the matrix a modulatable control stands for, which
// source a dragged control carries, and the range a destination's routings
// move it by. Each control's target and source are columns of its row in
// the binding table (control_bindings.h); the editor wires its drop and
// right-click callbacks and its range indicators from them.
namespace Morvane::modulation {

// How a control finds its destination.
enum class Target : std::uint8_t {
    None,                // takes no modulation
    Fixed,               // destination + the control's place in its family
    SelectedModulator,   // destination + 2 * the selected modulator
    SelectedXform,       // destination + the selected Xform
    WaveRatio,           // "Osc Pitch" for its wave slot, when the slot follows it; integer and fraction parts
    WavePhase,           // "Osc Phase" for its wave slot, when the slot follows it
    TuneSpin,            // "Tune": the spin button only shows whether it is modulated
};

// The destination control id stands for now; -1 for none.
int destination_of(ControlId id, int modulator, int xform);

// The modulation source a dragged control carries (its id is the payload);
// -1 for payloads that are no source.
int source_of_payload(std::uint32_t payload);
// What an Xform may take as its input: every source but the Xforms.
bool feeds_xform(std::uint32_t payload);

inline constexpr std::array<const char*, kModSourceCount> kSourceNames{
    "Mod 1",    "Mod 2",    "Mod 3",   "Mod 4",     "Xform 1", "Xform 2", "Xform 3",    "Xform 4",  "Velocity",
    "Note",     "Pressure", "Random",  "Alternate", "Macro X", "Macro Y", "Pitch Bend", "Mod Wheel"};

// The span of a destination's routings in its display range: offsets (lo,
// hi) in units of the range around the control's position. Sources that
// swing around zero spread half their amount either way; the others add a
// positive amount above and a negative one below. Cent entries count a
// hundredth of their amount.
struct Range {
    float lo = 0.0f;
    float hi = 0.0f;
    bool operator==(const Range&) const = default;
};
template <class IsBipolar>
Range destination_range(int destination, std::span<const MatrixEntry> entries, IsBipolar&& is_bipolar) {
    float lo = 0.0f, hi = 0.0f;
    for (const MatrixEntry& e : entries) {
        const float a = e.unit_flag ? e.amount * 0.01f : e.amount;
        if (is_bipolar(e.source)) {
            hi += (a < 0 ? -a : a) * 0.5f;
            lo -= (a < 0 ? -a : a) * 0.5f;
        } else if (a > 0) {
            hi += a;
        } else {
            lo += a;
        }
    }
    const float range = kModDestinations[static_cast<std::size_t>(destination)].range;
    return {lo / range, hi / range};
}

} // namespace Morvane::modulation
