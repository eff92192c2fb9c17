#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Morvane {

// A preset's place in the library: folder "/" (the presets folder itself) or
// a relative path such as "Bass/Dark", and the file name without ".owp".
struct PresetIdentity {
    std::string folder;
    std::string name;
    bool operator==(const PresetIdentity&) const = default;
};

// The preset file of (folder, name); "INIT" always maps to INIT.owp at the
// top, and a folder starting with "/" means the top. Folder and name come
// from presets.db and host states, so nothing is returned for a name that
// would leave the presets folder: a ".." folder element, a name holding "/",
// or a NUL byte in either. On Windows also nothing for a drive, a device
// name such as "CON", a "\\" or ":" in any element, an element ending in a dot
// or a space, or a path of 260 UTF-16 units or more.
std::optional<std::filesystem::path> preset_path(const std::string& folder, const std::string& name);

// The identity of a file inside the presets folder (decided on the
// normalised path alone); nothing for a file outside it.
std::optional<PresetIdentity> preset_identity(const std::filesystem::path& path);

} // namespace Morvane
