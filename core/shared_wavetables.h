#pragma once

#include <memory>

#include "engine/oscillators/waveform_render.h"
#include "engine/oscillators/wavetable.h"

namespace Morvane {

// The built wavetables of the process, shared by every slot of every
// instance that plays the same cycle the same way: a table is built once
// however many slots play it, and a new instance of a sound that is already
// open builds nothing. A table never changes while anyone but its last
// holder can read it, and lives while anything holds it. For editing threads
// only: it locks, allocates and frees.
//
// A table's memory may serve again: given one that only the caller holds (a
// table it is done with, or a blank one), a cycle without a table is built
// into it instead of into a new one, and *reusable is left empty.
std::shared_ptr<const Wavetable> shared_wavetable(const WaveformSamples& cycle, bool integrate,
                                                  std::shared_ptr<const Wavetable>* reusable = nullptr);
// Memory for a table that shared_wavetable builds later; it holds no cycle
// meanwhile, and no lookup finds it.
std::shared_ptr<const Wavetable> blank_wavetable();

} // namespace Morvane
