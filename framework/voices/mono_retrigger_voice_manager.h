#pragma once

#include <cstdint>

#include "framework/voices/held_keys.h"
#include "framework/voices/voice_manager.h"

namespace qor {

// One voice, last-note priority; every new note restarts the envelopes.
// Releasing the sounding key hands over to the highest key still held, which
// restarts the envelopes too when retrigger_on_return is set.
//
// M provides set_target_pitch(float), set_current_pitch(float),
// note_on(velocity, random, alternate), release(), detune(), draw_random()
// and take_alternate().
template <class M>
class MonoRetriggerVoiceManager final : public IVoiceManager {
public:
    MonoRetriggerVoiceManager(M* voice, bool retrigger_on_return)
        : voice_(voice), retrigger_on_return_(retrigger_on_return ? 1 : 0) {}

    std::uint8_t current_key() const { return current_key_; }
    bool pedal_down() const { return pedal_down_ != 0; }
    const HeldKeys& held_keys() const { return held_; }

    void reset() override { first_note_ = 1; }

    void note_on(std::uint8_t key, std::uint8_t velocity) override {
        if (key > kHighestKey) return;
        held_.insert(key);
        const float pitch = key_pitch(key, voice_->detune());
        voice_->set_target_pitch(pitch);
        // No glide into the first note after a reset; later notes glide from
        // wherever the voice is, even when all keys had been released.
        if (first_note_) voice_->set_current_pitch(pitch);
        start(velocity);
        last_velocity_ = velocity;
        current_key_ = key;
        first_note_ = 0;
    }

    void note_off(std::uint8_t key) override {
        if (key > kHighestKey) return;
        held_.erase(key);
        if (pedal_down_) return;
        if (held_.empty())
            voice_->release();
        else if (key == current_key_)
            return_to_highest(retrigger_on_return_ != 0);
    }

    void sustain(bool down) override {
        const bool was_down = pedal_down_ != 0;
        pedal_down_ = down ? 1 : 0;
        if (down || !was_down) return;
        if (held_.empty())
            voice_->release();
        else if (!held_.contains(current_key_))
            return_to_highest(true);
    }

    void all_notes_off() override {
        voice_->release();
        held_.clear();
    }

private:
    void return_to_highest(bool retrigger) {
        const auto key = static_cast<std::uint8_t>(held_.highest());
        voice_->set_target_pitch(key_pitch(key, voice_->detune()));
        if (retrigger) start(last_velocity_);
        current_key_ = key;
    }

    void start(std::uint8_t velocity) {
        const float random = voice_->draw_random();
        const float alternate = voice_->take_alternate();
        voice_->note_on(velocity, random, alternate);
    }

    M* voice_;
    std::uint8_t current_key_ = 0;
    std::uint8_t last_velocity_ = 0;
    HeldKeys held_;
    std::uint8_t pedal_down_ = 0;
    std::uint8_t first_note_ = 1;
    std::uint8_t retrigger_on_return_;
};

} // namespace qor
