#pragma once

#include <cstdint>

#include "framework/voices/held_keys.h"
#include "framework/voices/voice_manager.h"

namespace qor {

// One voice, last-note priority, legato: while a note sounds, new keys and
// returns to the highest held key only move the pitch target (the voice
// glides, envelopes continue). A note after silence starts the envelopes and
// jumps to its pitch.
//
// M provides set_target_pitch(float), set_current_pitch(float),
// note_on(velocity, random, alternate), release(), detune(), draw_random()
// and take_alternate().
template <class M>
class MonoLegatoVoiceManager final : public IVoiceManager {
public:
    explicit MonoLegatoVoiceManager(M* voice) : voice_(voice) {}

    std::uint8_t current_key() const { return current_key_; }
    bool pedal_down() const { return pedal_down_ != 0; }
    bool gate() const { return gate_ != 0; }
    const HeldKeys& held_keys() const { return held_; }

    void reset() override {}

    void note_on(std::uint8_t key, std::uint8_t velocity) override {
        if (key > kHighestKey || held_.contains(key)) return;
        held_.insert(key);
        const float pitch = key_pitch(key, voice_->detune());
        voice_->set_target_pitch(pitch);
        if (!gate_) {
            voice_->set_current_pitch(pitch);
            const float random = voice_->draw_random();
            const float alternate = voice_->take_alternate();
            voice_->note_on(velocity, random, alternate);
        }
        gate_ = 1;
        current_key_ = key;
    }

    void note_off(std::uint8_t key) override {
        if (key > kHighestKey) return;
        held_.erase(key);
        if (pedal_down_) return;
        if (held_.empty())
            close_gate();
        else if (key == current_key_)
            return_to_highest();
    }

    void sustain(bool down) override {
        const bool was_down = pedal_down_ != 0;
        pedal_down_ = down ? 1 : 0;
        if (down || !was_down) return;
        if (held_.empty())
            close_gate();
        else if (!held_.contains(current_key_))
            return_to_highest();
    }

    void all_notes_off() override {
        if (gate_) voice_->release();
        gate_ = 0;
        held_.clear();
    }

private:
    void close_gate() {
        voice_->release();
        gate_ = 0;
    }

    void return_to_highest() {
        current_key_ = static_cast<std::uint8_t>(held_.highest());
        voice_->set_target_pitch(key_pitch(current_key_, voice_->detune()));
    }

    M* voice_;
    HeldKeys held_;
    std::uint8_t current_key_ = 0;
    std::uint8_t pedal_down_ = 0;
    std::uint8_t gate_ = 0;
};

} // namespace qor
