#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "presets/folder_map.h"

namespace Morvane {

// The presets.db format, little-endian throughout: revision (u32), folder
// count (u32), the folder records (name, name count, names) in order, then
// operation records (opcode u8, folder, name) to the end of the file.
// Strings are a u32 byte count and that many bytes.

// Strings longer than this are not accepted; the scan never makes them.
inline constexpr std::uint32_t kMaxIndexString = 256;
// A larger file is not read at all (and is rebuilt from a scan): a library
// of a hundred thousand presets takes a few megabytes.
inline constexpr std::size_t kMaxIndexFileBytes = std::size_t{64} << 20;

// The revision field at the start of the file.
inline std::uint32_t read_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::vector<std::uint8_t> encode_snapshot(std::uint32_t revision, const FolderMap& presets);
void append_op_record(std::vector<std::uint8_t>& out, const Op& op);

struct IndexFileContents {
    enum class Status {
        Complete,        // every record read, to the last byte
        CutOff,          // the record starting at `end` runs past the end of the file; those before it stand
        NoRevision,      // fewer than 4 bytes
        UnknownOpcode,   // bad_value holds the opcode; nothing stands
        StringTooLong,   // bad_value holds the length; nothing stands
        TooLarge,        // over kMaxIndexFileBytes: not read
    };
    Status status = Status::NoRevision;
    std::uint32_t revision = 0;
    FolderMap presets;           // snapshot with the journal applied
    std::size_t op_count = 0;    // operations applied
    std::uint32_t bad_value = 0;
    std::size_t end = 0;         // bytes of the whole records read: where reading stopped
    std::size_t left_out = 0;    // entries naming no valid folder or preset (damage), not taken

    // Its content can be used: the whole file, or the records before a cut.
    bool usable() const { return status == Status::Complete || status == Status::CutOff; }
    // Read to its last byte with nothing left out: a record appended to it will be read.
    bool clean() const { return status == Status::Complete && left_out == 0; }
};

// Reads the bytes of a presets.db. Never reads outside them and never
// invents an entry: a record that does not fit ends the journal where it
// starts, and what it would have said is dropped. Time and memory grow as
// n log n with the size of the input.
IndexFileContents parse_index_file(std::span<const std::uint8_t> bytes);

// One line for the log about a file that did not read cleanly (ends in a
// line break); empty for a clean one.
std::string describe_damage(const IndexFileContents& contents);

} // namespace Morvane
