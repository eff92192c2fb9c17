#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/player/live_midi_queue.h"

namespace morvane_tool {

// Takes a message as a MIDI input delivers it when it is a channel message
// the instrument plays (notes, poly and channel pressure, controllers,
// program changes, pitch bend) with its data bytes complete and valid;
// system messages (clock, sensing, SysEx) are left out.
inline bool read_channel_message(const std::uint8_t* bytes, std::size_t size, std::int64_t arrival_ns,
                                 LiveMidiMessage& out) {
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return false;
    const std::uint8_t kind = bytes[0] & 0xF0;
    const std::size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (size != data + 1) return false;
    for (std::size_t i = 1; i <= data; ++i)
        if (bytes[i] >= 0x80) return false;
    out.arrival_ns = arrival_ns;
    out.bytes[0] = bytes[0];
    out.bytes[1] = bytes[1];
    out.bytes[2] = data == 2 ? bytes[2] : 0;
    return true;
}

} // namespace morvane_tool
