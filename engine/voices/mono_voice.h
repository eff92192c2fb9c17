#pragma once

#include <array>

#include "engine/filters/filter_slot.h"
#include "engine/modulators/modulator_bank.h"
#include "engine/stereo_block.h"
#include "engine/voices/voice_shared.h"

namespace Morvane {

// The single voice of the mono modes. Its unison layers occupy lanes: layers
// 0..3 in the first vector, 4..6 in the second. Its modulators run in every
// voice mode and fill the global source array that the effects read.
class MonoVoice {
public:
    // The mono voice runs the engine-wide LFOs and XLFOs (global).
    MonoVoice(const VoiceShared& shared, float* global_sources, GlobalModulators& global);
    MonoVoice(const MonoVoice&) = delete;
    MonoVoice& operator=(const MonoVoice&) = delete;

    // What the voice managers call.
    void set_target_pitch(float octaves) { sources_[kNotePitch] = octaves; }
    void set_current_pitch(float octaves) { sources_[kCurrentPitch] = octaves; }
    void note_on(std::uint8_t velocity, float random, float alternate);
    void release();
    float detune();
    float draw_random();
    float take_alternate() {
        const float a = alternate_;
        alternate_ = -alternate_;
        return a;
    }

    // Evaluates the modulators into the global source array.
    void evaluate_modulators();
    // After a routing change.
    void set_order(const std::uint8_t* order, int count) { modulators.set_order(shared_, order, count, true); }
    // Writes the voice's block into out, or silence once its amplitude
    // envelope has finished.
    void render(float* out);
    bool silent() const;
    void reset();

    ModulatorBank modulators;
    FilterSlot filters[2];

private:
    const VoiceShared& shared_;
    float* sources_;
    GlobalModulators& global_;
    float alternate_ = 0.5f;
    std::array<std::array<OscState, kWavetableSlots>, 2> osc_{};
    std::array<std::array<NoiseState, kWavetableSlots>, 2> noise_{};
    std::array<std::array<F4, 2>, 2> xmod_ramp_{};
    std::array<F4, 2> gain_ramp_{};
    F4 pan_gains_[4];
};

} // namespace Morvane
