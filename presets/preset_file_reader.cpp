/*
 * Turns a preset file into a state map in two steps: read_preset_file fetches the bytes under a
 * size limit, and parse_preset_file decodes the single chunk in them. Both check magic and size,
 * so the parser does not depend on where its bytes came from.
 */
#include "presets/preset_file_reader.h"

#include <string>

#include "files/file.h"
#include "framework/chunk/state_chunk.h"
#include "presets/preset_index_format.h"

namespace Morvane {

namespace {

// Fewer than four bytes, an empty file included, must answer false first, because read_le32 reads
// four bytes unconditionally.
bool starts_with_magic(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return false;
    const std::uint32_t magic = read_le32(bytes.data());
    return magic == qor::chunk::kMagic || magic == qor::chunk::kOlderMagic;
}

const std::string kNotAPreset = "it does not begin with the chunk magic 62 60 43 2A";
const std::string kTooLarge =
    "larger than " + std::to_string(kMaxPresetFileBytes >> 20) + " MiB, which no preset comes near";

} // namespace

qor::StateMap parse_preset_file(std::span<const std::uint8_t> bytes) {
    if (!starts_with_magic(bytes)) throw PresetFileError(kNotAPreset);
    if (bytes.size() > kMaxPresetFileBytes) throw PresetFileError(kTooLarge);
    qor::SpanSource input(bytes);
    qor::StateMap state = qor::chunk::read_state_chunk(input);
    // The chunk's end byte may be missing (the format never looked at it);
    // anything after it is not part of a preset.
    std::uint8_t end_byte = 0;
    // size - remaining is the offset of the next unread byte: with 100 bytes and 1 left, bytes[99]
    // is looked at.
    if (input.remaining() > 0 && bytes[bytes.size() - input.remaining()] == qor::chunk::kTagEnd)
        input.read(&end_byte, 1);
    if (input.remaining() > 0)
        throw PresetFileError(std::to_string(input.remaining()) + " bytes follow the preset, which ends at byte " +
                              std::to_string(bytes.size() - input.remaining()));
    return state;
}

std::vector<std::uint8_t> read_preset_file(const std::filesystem::path& path) {
    brisk::File file(path, brisk::OpenMode::Read);
    std::vector<std::uint8_t> bytes = file.read_to_end(4);
    if (!starts_with_magic(bytes)) throw PresetFileError(kNotAPreset);
    // Asks for one byte past the limit, so that an oversized file can be told from one of exactly
    // 1048576 bytes.
    const std::vector<std::uint8_t> rest = file.read_to_end(kMaxPresetFileBytes + 1 - bytes.size());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    if (bytes.size() > kMaxPresetFileBytes) throw PresetFileError(kTooLarge);
    return bytes;
}

} // namespace Morvane
