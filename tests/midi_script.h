#pragma once

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "framework/host.h"
#include "tools/formats/smf_file.h"

namespace morvane_test {

// A MIDI file's performance as timed plug-in events, as the render tool
// sends them: notes, the mod wheel, the sustain pedal, pitch bend and
// channel pressure. Read by the tree's own reader (throws MidiError).
inline std::vector<std::pair<double, qor::Event>> script_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const morvane_tool::SmfFile file(bytes, path);
    using K = morvane_tool::MidiEvent;
    using qor::Event;
    using qor::EventType;
    std::vector<std::pair<double, Event>> script;
    for (const K& e : file.events()) {
        const auto seven_bits = static_cast<std::uint8_t>(std::lround(e.value * 127.0f));
        switch (e.kind) {
        case K::NoteOn: script.push_back({e.seconds, Event::note_on(0, e.key, seven_bits)}); break;
        case K::NoteOff: script.push_back({e.seconds, Event::note_off(0, e.key)}); break;
        case K::PitchBend: script.push_back({e.seconds, Event::with_value(0, EventType::PitchBend, e.value)}); break;
        case K::ChannelPressure:
            script.push_back({e.seconds, Event::with_value(0, EventType::ChannelPressure, e.value)});
            break;
        case K::Controller:
            if (e.key == 1) script.push_back({e.seconds, Event::with_value(0, EventType::ModWheel, e.value)});
            if (e.key == 64) script.push_back({e.seconds, Event::with_flag(0, EventType::Sustain, e.value >= 0.5f)});
            break;
        }
    }
    return script;
}

} // namespace morvane_test
