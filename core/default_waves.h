#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/modulators/shape_point.h"
#include "engine/oscillators/waveform_render.h"

namespace Morvane {

inline constexpr int kNamedWaveforms = 15;   // 0 "Sawtooth" .. 14 "Noise"
inline constexpr std::int32_t kDrawnWaveform = 15;
inline constexpr std::int32_t kNoiseWaveform = 14;

extern const std::array<const char*, kNamedWaveforms> kWaveformNames;

// The description a named waveform puts into a wave slot. Drawn rows carry
// points, harmonics rows carry amplitudes, the noise row neither.
struct DefaultWave {
    WaveSource source;
    std::int32_t harmonics_setting;
    std::span<const ShapePoint> points;
    std::array<float, kHarmonicCount> harmonics;
};

const DefaultWave& default_wave(std::int32_t waveform);   // waveform 0..14

} // namespace Morvane
