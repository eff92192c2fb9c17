#pragma once

#include <filesystem>

namespace brisk {

// Creates a folder and every missing folder above it. Returns false when the
// path already exists or a level could not be created (the first failure
// stops it); failures are not reported.
bool create_directories(const std::filesystem::path& path);

} // namespace brisk
