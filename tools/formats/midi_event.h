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

} // namespace morvane_tool
