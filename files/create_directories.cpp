#include "files/create_directories.h"

#include <system_error>
#include <vector>

namespace brisk {

bool create_directories(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::error_code ec;
    if (path.empty() || std::filesystem::exists(path, ec)) return false;

    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path level = path; !level.empty() && !std::filesystem::exists(level, ec);
         level = level.parent_path()) {
        missing.push_back(level);
        if (level == level.parent_path()) break;
    }
    // A level made meanwhile by someone else stops it too, without an error.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!std::filesystem::create_directory(*it, error)) return false;
    return true;
}

} // namespace brisk
