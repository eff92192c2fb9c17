#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brisk {

// Paths and UTF-8 text, both ways. Every name the library keeps (index,
// folders, messages) is UTF-8, never the system's code page, so names with
// any characters survive the way to the file system and back.
inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_of_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace brisk
