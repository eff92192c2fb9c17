#pragma once

#include <cstddef>
#include <filesystem>

#include "presets/folder_map.h"

namespace Morvane {

// Longest names the index takes, in UTF-8 bytes.
inline constexpr std::size_t kMaxFolderNameBytes = 255;
inline constexpr std::size_t kMaxPresetNameBytes = 63;

// Lists the preset files below root: files "*.owp" except "INIT.owp"
// (case-sensitive), skipping dot-named entries. The result holds "/" always
// and every other folder that holds a preset at some depth. Walks with an
// explicit stack and lists every folder once, even when links lead back to
// it. Throws std::filesystem::filesystem_error when root cannot be listed.
FolderMap scan_presets_folder(const std::filesystem::path& root);

} // namespace Morvane
