#pragma once

#include "engine/oscillators/noise_oscillator.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"
#include "engine/oscillators/wavetable.h"

namespace Morvane {

// Wavetable oscillator cores: four lanes (voices or unison layers) at once,
// 16 samples per call, no allocation. Pitches are rate exponents: 2^pitch
// cycles per sample, before the slot's frequency_scale. Phase offsets are in
// cycles and are spread over the call as a frequency deviation.

struct OscState {
    const WavetableSlot* slot = nullptr;
    F4 phase, prev_phase_offset, prev_ratio{1.0f}, prev_modulation;   // prev_modulation: m_{-1} of the phase-modulated core
};

// Box-filtered read: each output is the average of the waveform over the
// phase covered by that sample (from the integrated table), falling back to
// the plain table where the increment is too small to divide by.
void read_plain(OscState& s, F4 pitch, F4 phase_offset, F4 out[kSubBlockFrames]);

// As read_plain, with the modulator samples (in cycles) added to the read
// position; the phase advances by the unmodulated increment only.
// Moves the state on exactly as read_plain would, without reading the table:
// for a waveform whose output is not heard this block.
void advance_plain(OscState& s, F4 pitch, F4 phase_offset);
void read_phase_modulated(OscState& s, F4 pitch, F4 phase_offset, const F4 modulation[kSubBlockFrames],
                          F4 out[kSubBlockFrames]);

// Waveform B slaved to oscillator A's cycle: B is read at 2^ratio_exponent
// times A's phase (ramped from the previous call's ratio) around the middle
// of A's cycle and shaped by a raised-cosine window over that cycle. Reads A's
// phase without advancing it; stores only the ratio in b.
void read_window_synced(OscState& b, F4 master_pitch, F4 master_phase_offset, F4 ratio_exponent,
                        const OscState& a, F4 out[kSubBlockFrames]);

} // namespace Morvane
