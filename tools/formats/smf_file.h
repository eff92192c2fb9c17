#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/midi_event.h"

namespace morvane_tool {

// A Standard MIDI File (type 0 or 1, ticks per quarter note) read by this
// tree's own reader: every track merged into one list of events in seconds,
// and the tempo map. It reads a file the way portSMF does where a file can be
// read two ways: a note-off ends every sounding note of its key and channel,
// a note still sounding at the end has no length, and at one time the
// note-offs of earlier notes come first. Before the first tempo change the
// tempo is the standard's 120 beats per minute.
class SmfFile {
public:
    // `name` is how messages call the file; throws MidiError.
    SmfFile(const std::vector<char>& bytes, const std::string& name);

    // Notes, controllers 1, 64, 123, pitch bend and channel pressure, in time order.
    const std::vector<MidiEvent>& events() const { return events_; }
    double beat_at(double seconds) const;
    double tempo_at(double seconds) const;   // beats per minute

private:
    // From `beat` on (and from `seconds` on), the tempo is `beats_per_second`.
    struct TempoSegment {
        std::uint64_t tick;
        double beat;
        double seconds;
        double beats_per_second;
    };

    const TempoSegment& segment_at_seconds(double seconds) const;
    double seconds_at_tick(std::uint64_t tick) const;

    std::vector<TempoSegment> tempo_map_;
    std::vector<MidiEvent> events_;
    unsigned division_ = 0;
};

} // namespace morvane_tool
