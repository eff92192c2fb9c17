#pragma once

#include <array>

#include "engine/envelope.h"
#include "engine/filter_slot.h"
#include "engine/stereo_block.h"
#include "engine/voice_shared.h"

namespace Morvane {

// Four polyphonic voices, one per lane of every vector.
class VoiceGroup {
public:
    VoiceGroup() = default;
    VoiceGroup(const VoiceGroup&) = delete;
    VoiceGroup& operator=(const VoiceGroup&) = delete;

    // Points the oscillator and noise states at the engine's slots and settings.
    void attach(const VoiceShared& shared);

    // A lane sounds while its amplitude envelope (and any routed ADSR) runs.
    bool active(const VoiceShared& shared) const;
    bool lane_silent(int lane) const { return envelopes[0].finished(lane); }

    // Adds the group's four voices into out (16 interleaved stereo frames).
    void render(const VoiceShared& shared, const float* global_sources, float* out);

    void start_lane(const VoiceShared& shared, int lane, float velocity, float random, float alternate);
    void release_lane(int lane);
    void reset(const VoiceShared& shared);

    void set_lane_source(int source, int lane, float value) { sources[source].set_lane(lane, value); }

    std::array<Envelope4, 4> envelopes;
    FilterSlot filters[2];
    F4 sources[kSourceArraySize];

private:
    void evaluate_modulators(const VoiceShared& shared);

    std::array<std::array<OscState, kWavetableSlots>, kMaxUnisonLayers> osc_{};
    std::array<std::array<NoiseState, kWavetableSlots>, kMaxUnisonLayers> noise_{};
    std::array<std::array<F4, kMaxUnisonLayers>, 2> xmod_ramp_{};
    std::array<F4, 2> gain_ramp_{};
    F4 pan_gains_[4];
};

// Destination indices of a unit's amplitude and rate.
inline int amp_destination(int unit) {
    return unit < 4 ? static_cast<int>(ModDestination::Mod1Amp) + 2 * unit
                    : static_cast<int>(ModDestination::ModXform1Amp) + (unit - 4);
}
inline int rate_destination(int modulator) { return static_cast<int>(ModDestination::Mod1Rate) + 2 * modulator; }

} // namespace Morvane
