#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/formats/midi_event.h"

namespace morvane_tool {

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
    // The reader's own form of the file; its tempo map answers beat_at and tempo_at.
    class Sequence;

    void read(const std::vector<char>& bytes, const std::string& name);

    std::unique_ptr<Sequence> seq_;
    std::vector<MidiEvent> events_;
};

} // namespace morvane_tool
