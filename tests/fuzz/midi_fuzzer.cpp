// Feeds arbitrary bytes to the render tool's Standard MIDI File reader and
// walks the tempo map at every event it found.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/formats/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const morvane_tool::MidiFile midi(std::vector<char>(data, data + size), "fuzz.mid");
        for (const morvane_tool::MidiEvent& e : midi.events()) {
            midi.beat_at(e.seconds);
            midi.tempo_at(e.seconds);
        }
    } catch (const morvane_tool::MidiError&) {
    }
    return 0;
}
