#pragma once

#include <cstdint>
#include <stdexcept>

namespace morvane_tool {

class MidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One event of a performance, at a time in seconds.
struct MidiEvent {
    enum Kind : std::uint8_t { NoteOn, NoteOff, Controller, PitchBend, ChannelPressure };
    double seconds;
    Kind kind;
    std::uint8_t channel;
    std::uint8_t key;        // note or controller number
    float value;             // velocity 0..1, controller 0..1, bend -1..1, pressure 0..1
};

// The fewest data bytes a Standard MIDI File meta event of this type holds
// (0: any length), so both readers refuse the same cut-short events.
inline std::uint32_t smf_meta_minimum(std::uint8_t type) {
    switch (type) {
    case 0x00: return 2;              // sequence number
    case 0x20: case 0x21: return 1;   // channel and port prefix
    case 0x51: return 3;              // tempo
    case 0x54: return 5;              // SMPTE offset
    case 0x58: return 4;              // time signature
    case 0x59: return 2;              // key signature
    default: return 0;
    }
}

} // namespace morvane_tool
