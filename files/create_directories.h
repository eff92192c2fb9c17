#pragma once

#include <filesystem>
#include <system_error>

namespace brisk {

// Creates a folder and every missing folder above it. Returns false when the
// path already exists or a level could not be created (the first failure
// stops it); error then holds the system's reason for the failure (and is
// cleared otherwise).
bool create_directories(const std::filesystem::path& path, std::error_code& error);
// The same, for callers that find out later whether the folder is there.
inline bool create_directories(const std::filesystem::path& path) {
    std::error_code ignored;
    return brisk::create_directories(path, ignored);
}

} // namespace brisk
