/*
 * Turns control ids and drag payloads into matrix destination and source numbers by adding a
 * family or selection offset to the base in the control's binding row.
 */
#include "editor/modulation_targets.h"

#include <algorithm>

#include "editor/control_bindings.h"

namespace Morvane::modulation {

int destination_of(ControlId id, int modulator, int xform) {
    // Also stops ControlId::None, whose number is 0xFFFFFFFF, before the row lookup.
    if (number(id) >= kControlCount) return -1;
    const bindings::Binding& row = bindings::row(id);
    const int d = static_cast<int>(row.destination);
    switch (row.target) {
    case Target::None: return -1;
    case Target::Fixed: return d + bindings::index_in_row(row, id);
    // Destinations step by two per modulator: modulator 2 gives d + 4, and 7 is clamped to 3,
    // giving d + 6.
    case Target::SelectedModulator: return d + 2 * std::clamp(modulator, 0, 3);
    case Target::SelectedXform: return d + std::clamp(xform, 0, 3);
    default: return d;
    }
}

int source_of_payload(std::uint32_t payload) {
    const bindings::Binding* row = bindings::find(payload);
    if (!row || row->source < 0) return -1;
    return row->source + bindings::index_in_row(*row, static_cast<ControlId>(payload));
}

bool feeds_xform(std::uint32_t payload) {
    const int source = source_of_payload(payload);
    // The -1 of a non-source would pass the "below Xform1" test, so it is excluded first.
    return source >= 0 && (source < static_cast<int>(ModSlot::Xform1) || source > static_cast<int>(ModSlot::Xform4));
}

} // namespace Morvane::modulation
