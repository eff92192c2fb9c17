#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "presets/folder_map.h"

namespace Morvane {

// The presets.db format, little-endian throughout: revision (u32), folder
// count (u32), the folder records (name, name count, names) in order, then
// operation records (opcode u8, folder, name) to the end of the file.
// Strings are a u32 byte count and that many bytes.

// Strings longer than this are not accepted; the scan never makes them.
inline constexpr std::uint32_t kMaxIndexString = 256;

// The revision field at the start of the file.
inline std::uint32_t read_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::vector<std::uint8_t> encode_snapshot(std::uint32_t revision, const FolderMap& presets);
void append_op_record(std::vector<std::uint8_t>& out, const Op& op);

struct IndexFileContents {
    enum class Status {
        Complete,        // read to the end (a truncated tail reads as empty strings and zero counts)
        NoRevision,      // fewer than 4 bytes
        UnknownOpcode,   // bad_value holds the opcode
        StringTooLong,   // bad_value holds the length
    };
    Status status = Status::NoRevision;
    std::uint32_t revision = 0;
    FolderMap presets;          // snapshot with the journal applied
    std::size_t op_count = 0;   // operations applied
    std::uint32_t bad_value = 0;
};

// Never reads outside bytes; counts that the data cannot hold stop at its end.
IndexFileContents parse_index_file(std::span<const std::uint8_t> bytes);

} // namespace Morvane
