#include "presets/preset_paths.h"
#include "text/path_text.h"

#include "presets/preset_locations.h"

#include <string_view>

namespace Morvane {

namespace {

#ifdef _WIN32
// Windows gives some names a meaning of their own: a drive ("C:"), a stream
// ("a:b"), a device ("CON", "nul.owp") or, with its trailing dots and spaces
// stripped, another name (".. " is ".."). None may reach a path.
bool is_device_name(std::string_view element) {
    std::string base(element.substr(0, element.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

bool is_valid_element(std::string_view element) {
    if (element.empty() || element == ".") return true;
    if (element.back() == '.' || element.back() == ' ') return false;
    for (const char c : element)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    return !is_device_name(element);
}

// MAX_PATH: longer paths cannot be opened by the plain Windows calls.
constexpr std::size_t kMaxPathUnits = 260;
#else
bool is_valid_element(std::string_view) { return true; }
#endif

// Whether every "/"-separated element of a folder or name read from a file
// stays a plain name inside the presets folder.
bool is_safe(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('/', start);
        const std::string_view element = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (element == ".." || !is_valid_element(element)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

} // namespace

std::optional<std::filesystem::path> preset_path(const std::string& folder, const std::string& name) {
    const std::filesystem::path& top = presets_folder();
    if (top.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos || !is_safe(name)) return std::nullopt;
    std::filesystem::path path = top;
    if (name != "INIT" && !folder.starts_with('/')) {
        if (!is_safe(folder)) return std::nullopt;
        path /= brisk::path_of_utf8(folder);
    }
    path /= brisk::path_of_utf8(name);
    path += ".owp";
#ifdef _WIN32
    if (path.native().size() >= kMaxPathUnits) return std::nullopt;
#endif
    return path;
}

std::optional<PresetIdentity> preset_identity(const std::filesystem::path& path) {
    const std::filesystem::path& top = presets_folder();
    if (top.empty()) return std::nullopt;
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(top.lexically_normal());
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    std::string folder = brisk::utf8_of(relative.parent_path().generic_string<char8_t>());
    if (folder.empty()) folder.push_back('/');
    return PresetIdentity{std::move(folder), brisk::utf8_of(relative.stem())};
}

} // namespace Morvane
