#pragma once

#include <memory>

#include "engine/oscillators/waveform_render.h"
#include "engine/oscillators/wavetable.h"

namespace Morvane {

// The built wavetables of the process, shared by every slot of every
// instance that plays the same cycle the same way: a table is built once
// however many slots play it, and a new instance of a sound that is already
// open builds nothing. A table never changes once built and lives while
// anything holds it. For editing threads only: it locks, allocates and frees.
std::shared_ptr<const Wavetable> shared_wavetable(const WaveformSamples& cycle, bool integrate);

} // namespace Morvane
