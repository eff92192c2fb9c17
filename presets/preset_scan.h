#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "presets/folder_map.h"

namespace Morvane {

// Longest names the index takes, in UTF-8 bytes.
inline constexpr std::size_t kMaxFolderNameBytes = 255;
inline constexpr std::size_t kMaxPresetNameBytes = 63;

// Something the scan found but left out of the index, and why.
struct ScanSkip {
    enum class Reason {
        Unreadable,     // a folder that could not be listed (detail: the system's reason)
        NameTooLong,    // a folder or preset name over the limits above
        FolderLink,     // a symbolic link to a folder: not followed
    };
    std::string name;     // the folder's name in the index, or the preset's "folder/name"
    Reason reason = Reason::Unreadable;
    std::string detail;   // the system's text for an unreadable folder, the limit for a long name
    bool operator==(const ScanSkip&) const = default;
};

struct ScanResult {
    FolderMap presets;
    std::vector<ScanSkip> skipped;
};

// What a skip line says after the name: "Permission denied", "name longer
// than 63 bytes", ...
std::string describe(const ScanSkip& skip);

// Lists the preset files below root: files "*.owp" except "INIT.owp"
// (case-sensitive), skipping dot-named entries. The result holds "/" always
// and every other folder that holds a preset at some depth. Walks with an
// explicit stack and never leaves root: links to folders are not followed
// (root itself may be one), and a folder reached twice (a bind mount) is
// listed once. Subfolders that cannot be listed, over-long names and folder
// links are left out, each reported on standard error and in `skipped`.
// Throws std::filesystem::filesystem_error when root itself cannot be listed.
ScanResult scan_presets_folder(const std::filesystem::path& root);

} // namespace Morvane
