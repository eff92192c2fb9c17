#pragma once

#include <cstdint>
#include <cstring>

namespace qor {

class Parameter;

enum class EventType : std::uint8_t {
    PolyPressure = 0,     // bytes: key, pressure 0..127
    ChannelPressure = 1,  // float 0..1
    Sustain = 2,          // bool, pedal down
    ModWheel = 3,         // float 0..1
    PitchBend = 4,        // float -1..+1
    AllNotesOff = 5,
    NoteOff = 6,          // bytes: key
    NoteOn = 7,           // bytes: key, velocity 0..127
};

// One timed input event of a host block.
struct Event {
    std::uint32_t time;   // frame offset inside the host block
    EventType type;
    union {
        float value;
        bool on;
        std::uint8_t bytes[2];
    } payload;

    static Event with_bytes(std::uint32_t time, EventType type, std::uint8_t first, std::uint8_t second = 0) {
        Event e{time, type, {}};
        e.payload.bytes[0] = first;
        e.payload.bytes[1] = second;
        return e;
    }
    static Event with_value(std::uint32_t time, EventType type, float value) {
        Event e{time, type, {}};
        e.payload.value = value;
        return e;
    }
    static Event with_flag(std::uint32_t time, EventType type, bool on) {
        Event e{time, type, {}};
        e.payload.on = on;
        return e;
    }
    static Event note_on(std::uint32_t time, std::uint8_t key, std::uint8_t velocity) {
        return with_bytes(time, EventType::NoteOn, key, velocity);
    }
    static Event note_off(std::uint32_t time, std::uint8_t key) {
        return with_bytes(time, EventType::NoteOff, key);
    }
};

struct TransportInfo {
    bool playing = false;
    bool tempo_valid = false;
    bool beats_valid = false;
    float tempo = 0.0f;                   // beats per minute
    std::uint32_t position_samples = 0;
    double position_beats = 0.0;          // quarter notes
};

// One bus of channels handed to process; T is float or double.
template <class T> struct AudioBus {
    bool silent = false;
    T** channels = nullptr;
    std::uint32_t channel_count = 0;
};

// What the plug-in core asks of the host adapter that embeds it.
class IHost {
public:
    virtual ~IHost() = default;
    // The editor changed p: the host records it as the user's edit.
    virtual void parameter_edited(Parameter& p) = 0;
    // The host's transport for the block being processed (audio thread).
    virtual TransportInfo transport() = 0;
    // The stored sound changed (the host's project needs saving).
    virtual void mark_dirty() = 0;
    // Many parameter values changed at once, not by the user's hand (a preset
    // or state load): the host reads them again without recording automation.
    // Main thread.
    virtual void values_changed() = 0;
};

} // namespace qor
