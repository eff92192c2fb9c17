#pragma once

#include <array>
#include <charconv>
#include <cstring>

#include "widgets/spin/spin_button_base.h"

namespace Morvane {

// A MIDI note number shown as its name and octave: 60 is "C4", 0 is "C-1".
class MidiNoteSpinButton : public SpinButtonBase<MidiNoteSpinButton> {
public:
    using SpinButtonBase::SpinButtonBase;

    std::string_view text(int value, SpinText& room) const {
        static constexpr std::array<const char*, 12> kNames{"C", "C#", "D", "D#", "E", "F",
                                                            "F#", "G", "G#", "A", "A#", "B"};
        // Floor division, so a note below 0 would still name a real pitch.
        const int octave = value >= 0 ? value / 12 : -((11 - value) / 12);
        const char* name = kNames[static_cast<std::size_t>(value - octave * 12)];
        const std::size_t length = std::strlen(name);
        std::memcpy(room.data(), name, length);
        char* out = std::to_chars(room.data() + length, room.data() + room.size(), octave - 1).ptr;
        return {room.data(), static_cast<std::size_t>(out - room.data())};
    }
};

} // namespace Morvane
