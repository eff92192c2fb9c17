#pragma once

#include <array>

#include "engine/filters/filter_slot.h"
#include "engine/modulators/modulator_bank.h"
#include "engine/stereo_block.h"
#include "engine/voices/voice_shared.h"

namespace Morvane {

// Four polyphonic voices, one per lane of every vector.
class VoiceGroup {
public:
    VoiceGroup() = default;
    VoiceGroup(const VoiceGroup&) = delete;
    VoiceGroup& operator=(const VoiceGroup&) = delete;

    // Points the oscillator and noise states at the engine's slots and settings.
    void attach(const VoiceShared& shared);

    // The group is rendered while a lane's amplitude modulator runs, or an
    // envelope of another running modulator (LFOs never keep it alive).
    bool active(const VoiceShared& shared) const { return modulators.any_active(shared); }
    bool lane_silent(const VoiceShared& shared, int lane) const { return modulators.lane_silent(shared, lane); }

    // Adds the group's four voices into out (16 interleaved stereo frames);
    // voices following the engine-wide LFOs read them from global_sources.
    void render(const VoiceShared& shared, const float* global_sources, float* out);

    void start_lane(const VoiceShared& shared, int lane, float velocity, float random, float alternate);
    void release_lane(int lane);
    void reset(const VoiceShared& shared);

    void set_lane_source(int source, int lane, float value) { sources[source].set_lane(lane, value); }

    ModulatorBank modulators;
    FilterSlot filters[2];
    F4 sources[kSourceArraySize];

private:
    std::array<std::array<OscState, kWavetableSlots>, kMaxUnisonLayers> osc_{};
    std::array<std::array<NoiseState, kWavetableSlots>, kMaxUnisonLayers> noise_{};
    std::array<std::array<F4, kMaxUnisonLayers>, 2> xmod_ramp_{};
    std::array<F4, 2> gain_ramp_{};
    F4 pan_gains_[4];
};

} // namespace Morvane
