#include "presets/preset_paths.h"

#include "presets/preset_locations.h"

namespace Morvane {

namespace {

bool has_parent_element(const std::string& folder) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folder.find('/', start);
        if (folder.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

} // namespace

std::optional<std::filesystem::path> preset_path(const std::string& folder, const std::string& name) {
    const std::filesystem::path& top = presets_folder();
    if (top.empty()) return std::nullopt;
    if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return std::nullopt;
    std::filesystem::path path = top;
    if (name != "INIT" && !folder.starts_with('/')) {
        if (folder.find('\0') != std::string::npos || has_parent_element(folder)) return std::nullopt;
        path /= folder;
    }
    path /= name;
    path += ".owp";
    return path;
}

std::optional<PresetIdentity> preset_identity(const std::filesystem::path& path) {
    const std::filesystem::path& top = presets_folder();
    if (top.empty()) return std::nullopt;
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(top.lexically_normal());
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    std::string folder = relative.parent_path().generic_string();
    if (folder.empty()) folder.push_back('/');
    return PresetIdentity{std::move(folder), relative.stem().string()};
}

} // namespace Morvane
