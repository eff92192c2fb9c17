#pragma once

#include <cstdint>

#include "framework/noncopymovable.h"

namespace qor {

// Turns note events into voice starts, releases and pitch targets. Runs on
// the audio thread between sub-blocks, so implementations never allocate.
// The slot order of the virtual operations is part of the interface.
class IVoiceManager : public noncopymovable {
public:
    virtual void reset() = 0;
    virtual void note_on(std::uint8_t key, std::uint8_t velocity) = 0;
    virtual void note_off(std::uint8_t key) = 0;
    virtual void sustain(bool down) = 0;
    virtual void all_notes_off() = 0;
    virtual ~IVoiceManager() = default;
};

// Only MIDI keys 0..127 are notes; the managers ignore anything above.
inline constexpr std::uint8_t kHighestKey = 127;

// Pitch in octaves above the key-0 base, as the voices take it.
inline float key_pitch(std::uint8_t key, float detune) {
    return static_cast<float>(key) / 12.0f + detune;
}

} // namespace qor
