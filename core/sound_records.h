#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/modulators/mod_matrix.h"
#include "engine/modulators/shape_point.h"
#include "engine/oscillators/waveform_render.h"
#include "framework/params/parameter.h"

// The parts of a sound that the plug-in keeps besides its host-visible
// parameters: wave slots, oscillators, modulators and Xforms.
namespace Morvane {

inline constexpr int kWaveSlots = 4;    // two per oscillator: main wave A, then B
inline constexpr int kOscillators = 2;
inline constexpr int kModulators = 4;
inline constexpr int kXforms = 4;
inline constexpr int kMaxPoints = 256;

enum ModulatorType : std::int32_t { kAdsr = 0, kMseg = 1, kLfo = 2, kXlfo = 3 };

// Two-point list every modulator list starts with and falls back to.
inline const std::vector<ShapePoint> kDefaultModulatorPoints = {{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}};
inline const std::vector<ShapePoint> kIdentityCurve = {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}};

struct WaveSlotRecord {
    std::int32_t waveform = 0;
    WaveSource source = WaveSource::DrawnPoints;
    std::int32_t harmonics_setting = 1;
    float phase = 0.0f;   // degrees
    float ratio = 1.0f;
    bool follows_osc_pitch = false;
    bool follows_osc_phase = false;
    std::vector<ShapePoint> points;
    std::array<float, kHarmonicCount> harmonics{};
    WaveformSamples table{};   // rendered from the description above

    // The description `table` was last rendered from: a load that brings the
    // same wave again renders nothing.
    struct Rendered {
        bool valid = false;
        WaveSource source{};
        std::int32_t harmonics_setting = 0;
        std::vector<ShapePoint> points;
        std::array<float, kHarmonicCount> harmonics{};
    } rendered;
};

struct OscillatorRecord {
    bool on = true;
    bool bypass_filters = false;
    bool window_sync = false;
    std::int32_t xmod_mode = 0;
    bool noise_highpass = false;
    bool noise_lowpass = false;
    float noise_color = 1.0f;   // Hz
};

struct FilterRecord {
    bool on = false;
    std::int32_t type = 0;
};

struct EffectRecords {
    bool distortion_on = false;
    std::int32_t distortion_type = 0;
    bool phaser_on = false;
    bool chorus_on = false;
    std::int32_t chorus_shape = 0;
    bool chorus_two_voices = false;
    bool reverb_on = false;
    bool reverb_diffusion = true;
    bool delay_on = false;
    std::int32_t delay_mode = 0;
    std::int32_t delay_time_base = 0;
    bool eq_on = false;
    std::array<std::int32_t, 2> eq_shape{};   // 0 shelf, 1 peaking
};

struct ModulatorRecord {
    explicit ModulatorRecord(int index);
    ModulatorRecord(const ModulatorRecord&) = delete;
    ModulatorRecord& operator=(const ModulatorRecord&) = delete;

    char amp_name[16];
    char rate_name[16];
    qor::ParameterPercent amp;
    qor::ParameterLog rate;
    ParameterCubic attack;
    ParameterCubic decay;
    qor::ParameterPercent sustain;
    ParameterCubic release;
    std::int32_t type;
    float attack_curve = 0.5f;
    float decay_curve = 0.05f;
    std::int32_t rate_mode = 1;
    float start_phase = 0.0f;
    std::int32_t lfo_shape = 0;
    bool unipolar = false;
    bool global = true;
    std::vector<ShapePoint> xlfo_points = kDefaultModulatorPoints;   // first list
    std::vector<ShapePoint> mseg_points = kDefaultModulatorPoints;   // second list
};

struct XformRecord {
    explicit XformRecord(int index);
    XformRecord(const XformRecord&) = delete;
    XformRecord& operator=(const XformRecord&) = delete;

    std::uint8_t source;
    float amplitude = 1.0f;
    bool unipolar = true;
    ParameterCubic smoothing;   // its key is fixed by the state, not carried in the id
    std::vector<ShapePoint> curve = kIdentityCurve;
};

using MatrixList = std::vector<MatrixEntry>;

} // namespace Morvane
