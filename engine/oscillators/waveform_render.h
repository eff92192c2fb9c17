#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/modulators/shape_point.h"

namespace Morvane {

inline constexpr int kWaveformSamples = 2048;
inline constexpr int kHarmonicCount = 16;

using WaveformSamples = std::array<float, kWaveformSamples>;

enum class WaveSource : std::int32_t { DrawnPoints = 0, Harmonics = 1, RandomTable = 2 };

// Renders one cycle of a waveform description. Drawn points are joined by
// straight lines (vertical where two points share an x); harmonics use the
// synthesis type harmonics_setting (0..5); the random table is the same
// deterministic sequence every time.
void render_waveform(WaveSource source, std::int32_t harmonics_setting,
                     std::span<const ShapePoint> points,
                     const std::array<float, kHarmonicCount>& harmonics, WaveformSamples& out);

} // namespace Morvane
