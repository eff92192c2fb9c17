#pragma once

#include <array>
#include <cstdint>

#include "engine/modulators/lfo.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/modulators/mod_value.h"
#include "engine/oscillators/oscillator.h"
#include "engine/random.h"
#include "engine/modulators/shape_segment.h"
#include "engine/voices/unison.h"
#include "engine/oscillators/wavetable.h"

namespace Morvane {

inline constexpr int kWavetableSlots = 4;   // 2·o is waveform A of oscillator o, 2·o + 1 waveform B
inline constexpr int kModUnits = 8;         // modulators 1..4, then Xforms 1..4
inline constexpr int kSourceArraySize = 24;

// Indices into the source arrays beyond the 17 modulation sources.
enum SourceIndex : int {
    kRawModOutput = 17,   // 17..20: modulator outputs before their amplitude (global array)
    kNotePitch = 21,      // a lane's note pitch; the mono voice's target pitch (global)
    kCurrentPitch = 22,   // the mono voice's gliding pitch (global)
    kGlideCoefficient = 23,
};

enum class XModMode : std::uint32_t { Mix = 0, Ring = 1, PM = 2, FM = 3 };
enum class ModType : std::int32_t { Adsr = 0, Mseg = 1, Lfo = 2, Xlfo = 3 };
enum class FilterRouting : std::int32_t { Serial = 0, Parallel = 1, Split = 2 };

struct OscillatorSettings {
    std::uint32_t xmod_mode = 0;
    std::uint8_t enabled = 0;
    std::uint8_t b_window_sync = 0;
    std::uint8_t bypass_filters = 0;
    NoiseSettings noise;
    UnisonLayout unison;
};

// Destination indices of a unit's amplitude and a modulator's rate.
inline int amp_destination(int unit) {
    return unit < 4 ? static_cast<int>(ModDestination::Mod1Amp) + 2 * unit
                    : static_cast<int>(ModDestination::ModXform1Amp) + (unit - 4);
}
inline int rate_destination(int modulator) { return static_cast<int>(ModDestination::Mod1Rate) + 2 * modulator; }

// Everything the voices read from the engine; written only by the engine's
// setters, between sub-blocks.
struct VoiceShared {
    WavetableSlot* slots = nullptr;   // kWavetableSlots, owned by the engine
    // The engine's random stream, which the voices draw from while rendering.
    RandomStream* random = nullptr;
    std::array<OscillatorSettings, 2> oscillators{};
    std::array<ModValue, kModDestinationCount> values{};   // every destination
    float window_sync_ratio_offset = 0.0f;
    float pitch_base = 0.0f;
    StereoWeights unison_weights{};
    std::int32_t filter_routing = 0;
    std::uint8_t filter_link = 0;
    std::array<ModType, 4> mod_types{};
    std::array<LfoSettings, 4> lfo{};
    // Drawn shapes, one per slot, owned by the engine.
    const Shape* mseg_shapes = nullptr;
    const Shape* xlfo_shapes = nullptr;
    const Shape* xform_curves = nullptr;
    std::array<std::uint8_t, 4> xform_sources{kNoSource, kNoSource, kNoSource, kNoSource};
    std::array<float, 4> xform_coefficients{1.0f, 1.0f, 1.0f, 1.0f};   // smoothing per sub-block
    std::uint8_t fixed_pitch = 0;
    float fixed_note = 0.0f;    // octaves
    float bend_range = 0.0f;    // octaves
    float pitch_bend = 0.0f;    // smoothed, -1..1
    // The destinations each modulation unit reaches (bit d for destination d),
    // and the units that run: those routed somewhere or feeding a running
    // Xform (bit u for unit u; modulator 1 always runs).
    std::array<std::uint64_t, kModUnits> routing_masks{};
    std::uint8_t running_units = 1;

    bool routed(int unit) const { return routing_masks[unit] != 0; }
    bool running(int unit) const { return (running_units >> unit) & 1u; }
};

} // namespace Morvane
