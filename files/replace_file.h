#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace brisk {

// Writes a file whole or not at all: the bytes go to a hidden file beside it,
// which is synced, closed and then renamed over path. On failure path is
// left as it was, no partial file remains, and IOError says why. A path that
// is a symbolic link has its target replaced.
void replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Removes the hidden files that replace_file left beside path in a process
// that died before it could rename or remove them. Only for a caller that
// knows nobody is replacing path meanwhile (one holding its lock).
void remove_leftovers(const std::filesystem::path& path);

} // namespace brisk
