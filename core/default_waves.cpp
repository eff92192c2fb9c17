/*
 * Holds the fixed data for the fifteen named waveforms: their names and, for each, the recipe that
 * fills a wave slot. Names and recipes are parallel arrays read with one index, so an entry added
 * or moved in one must move in the other. A recipe holds drawn points, harmonic amplitudes or, for
 * noise, neither. The point spans refer to constant arrays with static lifetime, so a returned
 * recipe stays valid for the whole run.
 */
#include "core/default_waves.h"

namespace Morvane {

const std::array<const char*, kNamedWaveforms> kWaveformNames = {
    "Sawtooth", "Square", "Pulse", "Triangle", "Sine", "Soft Saw 1", "Soft Saw 2", "Soft Sqr 1",
    "Soft Sqr 2", "Alpha Saw", "Alpha Pulse", "Octaves", "Saw Stack", "Vox", "Noise"};

namespace {

constexpr ShapePoint kSawtooth[] = {{0, 1, 0.5f}, {1, 0, 0.5f}};
// Two points with the same x make a vertical edge: here y drops from 1 to 0 at x = 0.5.
constexpr ShapePoint kSquare[] = {{0, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}, {1, 0, 0.5f}};
constexpr ShapePoint kPulse[] = {{0, 1, 0.5f}, {0.25f, 1, 0.5f}, {0.25f, 0, 0.5f}, {1, 0, 0.5f}};
constexpr ShapePoint kTriangle[] = {{0, 0.5f, 0.5f}, {0.25f, 1, 0.5f}, {0.75f, 0, 0.5f}, {1, 0.5f, 0.5f}};
constexpr ShapePoint kAlphaSaw[] = {{0, 0, 0.5f},       {0.25f, 0, 0.5f}, {0.25f, 0.25f, 0.5f},
                                    {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0.5f},  {0.75f, 0, 0.5f},
                                    {0.75f, 0.75f, 0.5f}, {1, 1, 0.5f}};
constexpr ShapePoint kAlphaPulse[] = {{0, 1, 0.5f},      {0.125f, 1, 0.5f}, {0.125f, 0, 0.5f},
                                      {0.25f, 0, 0.5f},  {0.25f, 1, 0.5f},  {0.375f, 1, 0.5f},
                                      {0.375f, 0, 0.5f}, {1, 0, 0.5f}};
// Each of the four falling pieces drops by 7/12 over a quarter of the cycle, as in 1 to 5/12 and
// 3/4 to 1/6, so all run at one slope.
constexpr ShapePoint kSawStack[] = {{0, 1, 0.5f},
                                    {0.25f, 5.0f / 12.0f, 0.5f},
                                    {0.25f, 0.75f, 0.5f},
                                    {0.5f, 1.0f / 6.0f, 0.5f},
                                    {0.5f, 5.0f / 6.0f, 0.5f},
                                    {0.75f, 0.25f, 0.5f},
                                    {0.75f, 7.0f / 12.0f, 0.5f},
                                    {1, 0, 0.5f}};

using H = std::array<float, kHarmonicCount>;
// Amplitudes left out of the braces are zero, so this is the fundamental alone.
constexpr H kFirstHarmonic = {1};
constexpr H kNone = {};

const std::array<DefaultWave, kNamedWaveforms> kDefaultWaves = {{
    {WaveSource::DrawnPoints, 1, kSawtooth, kNone},
    {WaveSource::DrawnPoints, 1, kSquare, kNone},
    {WaveSource::DrawnPoints, 1, kPulse, kNone},
    {WaveSource::DrawnPoints, 1, kTriangle, kNone},
    {WaveSource::Harmonics, 1, {}, kFirstHarmonic},
    {WaveSource::Harmonics, 0, {}, {1, 0.4662f, 0.2465f, 0.1483f, 0.0977f, 0.0686f, 0.0503f, 0.0379f,
                                    0.0292f, 0.0227f, 0.0176f, 0.0135f, 0.0101f, 0.0071f, 0.0045f, 0.0022f}},
    {WaveSource::Harmonics, 0, {}, {1, 0.7873f, 0.5808f, 0.424f, 0.3137f, 0.2367f, 0.182f, 0.1419f,
                                    0.1117f, 0.0882f, 0.0693f, 0.0537f, 0.0404f, 0.0288f, 0.0184f, 0.0089f}},
    {WaveSource::Harmonics, 0, {}, {1, 0, 0.3654f, 0, 0.0198f, 0, 0.0004f}},
    {WaveSource::Harmonics, 0, {}, {1, 0, 0.7056f, 0, 0.4035f, 0, 0.2038f, 0, 0.095f, 0, 0.0416f, 0,
                                    0.0167f, 0, 0.0053f, 0}},
    {WaveSource::DrawnPoints, 1, kAlphaSaw, kNone},
    {WaveSource::DrawnPoints, 1, kAlphaPulse, kNone},
    {WaveSource::Harmonics, 3, {}, {1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {WaveSource::DrawnPoints, 1, kSawStack, kNone},
    {WaveSource::Harmonics, 2, {}, {-0.356548f, -0.155736f, 0.55736f, 1, -0.397541f, -1, 0.709006f,
                                    -0.401624f, -0.077853f, -0.020478f, 0, 0, 0.389325f, 0.991791f,
                                    0.704917f, 0.163915f}},
    {WaveSource::RandomTable, 1, {}, kNone},
}};

} // namespace

// The checked access throws std::out_of_range outside 0 to 14. A negative number wraps to a huge
// index and throws too, and kDrawnWaveform (15) has no row, so callers must handle it first.
const DefaultWave& default_wave(std::int32_t waveform) { return kDefaultWaves.at(static_cast<std::size_t>(waveform)); }

} // namespace Morvane
