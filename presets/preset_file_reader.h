#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "framework/chunk/state_map.h"

namespace Morvane {

// The largest preset file read. A real preset takes about a kilobyte; the
// largest the plug-in can write (every drawn shape at its most points, every
// modulation slot in use) about 100 KB. Anything far beyond is not a preset,
// and reading it would only cost time and memory.
inline constexpr std::size_t kMaxPresetFileBytes = std::size_t{1} << 20;

// A file that is not a preset for a reason other than malformed chunk
// content (which is qor::chunk::FormatError).
class PresetFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sound in the bytes of a preset file: the chunk magic, one state chunk
// and after it at most its end byte; at most kMaxPresetFileBytes in all.
// Throws PresetFileError, or qor::chunk::FormatError for a malformed chunk.
// Touches nothing but the bytes.
qor::StateMap parse_preset_file(std::span<const std::uint8_t> bytes);

// The bytes of a preset file, for parse_preset_file: the first four must be
// the chunk magic before anything more is read, and no more than
// kMaxPresetFileBytes + 1 are ever read. Throws brisk::IOError when the file
// cannot be opened or read, PresetFileError for the magic or the size.
std::vector<std::uint8_t> read_preset_file(const std::filesystem::path& path);

} // namespace Morvane
