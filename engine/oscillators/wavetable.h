#pragma once

#include <cstdint>

#include "engine/vec4.h"

namespace Morvane {

inline constexpr int kTableSize = 2048, kWaveLevels = 22, kLevelStride = 2052;

// One waveform as the oscillators read it: 22 band-limited levels (level 2e
// keeps the harmonics below 1024 >> e, odd levels half an octave less), each
// with a copy of sample 0 at index 2048, and the running integral of every
// level for box-filtered reads. Levels 19 and up carry no harmonic.
struct Wavetable {                // value-initialised: all levels silent
    alignas(16) float levels[kWaveLevels][kLevelStride];
    alignas(16) float integrated[kWaveLevels][kLevelStride];
};

// A table with every level silent, shared by slots that were given none.
const Wavetable& silent_wavetable();

// One wave slot: the table it plays and how it plays it. The table is held
// by pointer so that a complete new one can take its place in one store
// while the slot's other fields stay as they are.
struct WavetableSlot {
    const Wavetable* table = &silent_wavetable();
    float level_offset = 11.5f;
    float frequency_scale = 1.0f;   // the slot's frequency ratio
    std::uint32_t oversampling = 0;
    std::uint8_t is_noise = 0, reset_phase = 1, follows_osc_pitch = 0, follows_osc_phase = 0;
    float start_phase = 0.0f;
    void set_oversampling(std::uint32_t os);   // level_offset = log2(frequency_scale) + os + 11.5
    void set_frequency_scale(float scale);     // likewise (scale may be 0: the oscillator stops)
};

// Builds all levels and their integrals from one 2048-sample cycle. With
// `integrate` the levels hold the cycle's integral (for frequency modulation)
// instead of the cycle. Does not allocate once prepare_wavetable_fft() has run.
void build_wavetable(Wavetable& table, const float* samples /*2048*/, bool integrate);

// Spectrum values (DC, Nyquist, re1, im1, ...) a level keeps.
int wavetable_level_bins(int level);

// Level per lane for a pitch exponent (2^pitch cycles per sample):
// trunc(clamp(2 * (pitch + level_offset), 0, 21)).
void choose_wave_levels(const WavetableSlot& slot, F4 pitch, std::int32_t out[4]);

} // namespace Morvane
