#pragma once

#include <memory>
#include <string>
#include <vector>

#include <RtMidi.h>

namespace morvane_tool {

class LiveEngine;

// The MIDI inputs the player listens to, through RtMidi on the JACK or ALSA
// sequencer: every port a device or program offers (or those whose names
// contain one of the wanted texts), and a port of its own that programs can
// connect to. Each input's thread stamps its messages with their arrival
// and hands them to one queue of the engine. refresh() follows ports that
// come and go.
class MidiInputs {
public:
    // Throws HostError when the MIDI system cannot be used at all.
    MidiInputs(RtMidi::Api api, LiveEngine& engine, std::vector<std::string> wanted);
    ~MidiInputs();
    MidiInputs(const MidiInputs&) = delete;
    MidiInputs& operator=(const MidiInputs&) = delete;

    // Opens the ports that appeared and forgets those that went; returns one
    // line for the user per change.
    std::vector<std::string> refresh();
    // The wanted texts no port has matched so far.
    std::vector<std::string> unmatched() const;
    std::vector<std::string> open_ports() const;

private:
    struct Input;
    static void receive(double, std::vector<unsigned char>* message, void* input);
    bool wanted(const std::string& port) const;

    RtMidi::Api api_;
    LiveEngine& engine_;
    std::vector<std::string> wanted_;
    std::unique_ptr<RtMidiIn> probe_;
    std::vector<std::unique_ptr<Input>> inputs_;
};

// "jack" or "alsa" sequencer for RtMidi.
RtMidi::Api midi_api(const std::string& name);
// The names of the MIDI ports that can be read on api, or a line saying why not.
std::vector<std::string> midi_port_names(RtMidi::Api api);

} // namespace morvane_tool
