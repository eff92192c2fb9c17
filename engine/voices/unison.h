#pragma once

#include <array>
#include <cstdint>

namespace Morvane {

inline constexpr int kMaxUnisonLayers = 7;

// Where a unison layer sits before the stereo weights are applied.
enum class UnisonBus : std::uint8_t { Centre, Left, Right };

struct UnisonLayout {
    int count = 1;
    std::array<float, kMaxUnisonLayers> offsets{};   // octaves
    float level = 1.0f;
};

// The layer offsets and level for a layer count and a detune in octaves.
// Counts the editor never produces (4, 6, out of range) play one layer.
inline UnisonLayout make_unison_layout(int count, float detune_octaves) {
    const float d = detune_octaves < 0.0001f ? 0.0f : detune_octaves;
    UnisonLayout u;
    switch (count) {
    case 2: u = {2, {d, -d}, 0.758f}; break;
    case 3: u = {3, {0.0f, 1.33f * d, -1.33f * d}, 0.644f}; break;
    case 5: u = {5, {0.0f, 0.782f * d, -0.782f * d, 1.7f * d, -1.7f * d}, 0.525f}; break;
    case 7: u = {7, {0.0f, 0.6f * d, -0.6f * d, 1.26f * d, -1.26f * d, 2.0f * d, -2.0f * d}, 0.459f}; break;
    default: break;
    }
    return u;
}

// Layer 0 is centred, odd layers go right and even ones left; a pair has no
// centre and splits left/right.
inline UnisonBus unison_bus(int layer, int count) {
    if (count == 2) return layer == 0 ? UnisonBus::Left : UnisonBus::Right;
    if (layer == 0) return UnisonBus::Centre;
    return (layer & 1) ? UnisonBus::Right : UnisonBus::Left;
}

struct StereoWeights {
    float same = 1.0f;
    float cross = 1.0f;
};

// s = normalised "Unison Stereo".
inline StereoWeights unison_stereo_weights(float s) {
    return {1.0f + 0.705f * s - 0.295f * s * s, 1.0f - 0.705f * s - 0.295f * s * s};
}

struct LayerGains {
    float left = 1.0f;
    float right = 1.0f;
};

// Gains of one layer into the left and right outputs.
inline LayerGains layer_gains(UnisonBus bus, StereoWeights w) {
    switch (bus) {
    case UnisonBus::Left: return {w.same, w.cross};
    case UnisonBus::Right: return {w.cross, w.same};
    default: return {1.0f, 1.0f};
    }
}

} // namespace Morvane
