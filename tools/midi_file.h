#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Alg_seq;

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

// A Standard MIDI File (type 0 or 1) with its tracks merged and its tempo map.
class MidiFile {
public:
    explicit MidiFile(const std::string& path);   // throws MidiError
    // The file's bytes, read already; `name` is how messages call it.
    MidiFile(const std::vector<char>& bytes, const std::string& name);
    ~MidiFile();

    // Notes, controllers 1, 64, 123, pitch bend and channel pressure, in time order.
    const std::vector<MidiEvent>& events() const { return events_; }
    double beat_at(double seconds) const;
    double tempo_at(double seconds) const;   // beats per minute

private:
    void read(const std::vector<char>& bytes, const std::string& name);

    std::unique_ptr<Alg_seq> seq_;
    std::vector<MidiEvent> events_;
};

} // namespace morvane_tool
