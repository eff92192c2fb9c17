#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/plugin.h"

// A sound set up the way a host or a user can set one (state values, waves,
// matrix routings, host modulation offsets) and a performance of it (notes,
// velocity, controllers), rendered through the plug-in core. The output bound
// test plays tables of them; the output bound search makes them from seeds.
namespace morvane_test {

struct StateValue {
    std::uint32_t key;
    float value;   // as a state stores it: a parameter's display value, an integer, 0 or 1
};

struct WaveChoice {
    int slot;
    std::int32_t waveform;   // 0..14 named, 15 drawn
};

struct Routing {
    Morvane::ModDestination destination;
    Morvane::ModSlot source;
    float amount;   // in the destination's display unit
};

struct HostOffset {
    std::uint32_t key;   // a parameter that follows a host's modulation
    float amount;        // internal units, as the adapters store it
};

struct Performance {
    std::vector<std::uint8_t> keys{60};   // all start together
    std::uint8_t velocity = 127;
    float bend = 0.0f, wheel = 0.0f, pressure = 0.0f;
    float tempo = 0.0f;   // the host's, in BPM; 0: the host gives none
    double sample_rate = 48000.0;
    double hold_seconds = 1.0;
    double tail_seconds = 1.0;
    // When not empty, played instead of the keys (each event at its time in
    // seconds), followed by the tail.
    std::vector<std::pair<double, qor::Event>> script{};
};

struct ExtremeSound {
    std::vector<StateValue> values{};
    std::vector<WaveChoice> waves{};
    std::vector<Routing> routings{};
    std::vector<HostOffset> offsets{};
    Performance performance{};
};

// The host output of the sound, interleaved stereo in 512-frame blocks, from
// a fresh plug-in instance.
std::vector<float> render_extreme_sound(const ExtremeSound& sound);

float peak_of(const std::vector<float>& samples);
// FNV-1a over the bits of every sample: equal renders, equal fingerprints.
std::uint64_t fingerprint(const std::vector<float>& samples);

// C++ source for the sound, as the tables of the output bound test hold it.
std::string describe(const ExtremeSound& sound);

} // namespace morvane_test
