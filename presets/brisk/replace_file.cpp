#include "presets/brisk/replace_file.h"

#include <atomic>
#include <string>
#include <system_error>
#include <unistd.h>

#include "presets/brisk/file.h"

namespace brisk {

namespace {

// "." + the target's name + ".": a leading dot keeps the preset scan from
// listing it, the target's name tells whose it is.
std::string temporary_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + "."; }

// Unique among the saves of all processes writing to the same folder.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    return target.parent_path() /
           (temporary_prefix(target) + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
}

} // namespace

void replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        target = std::filesystem::weakly_canonical(path, ec);
        if (ec || target.empty()) target = path;
    }
    const std::filesystem::path temporary = temporary_beside(target);
    try {
        File file(temporary, OpenMode::Write);
        file.write_all(bytes.data(), bytes.size());
        file.sync();
        file.close();
        // A replaced file keeps its access rights.
        const std::filesystem::file_status existing = std::filesystem::status(target, ec);
        if (!ec && std::filesystem::is_regular_file(existing))
            std::filesystem::permissions(temporary, existing.permissions(), ec);
        std::filesystem::rename(temporary, target, ec);
        if (ec) throw IOError(ec.value());
    } catch (...) {
        std::filesystem::remove(temporary, ec);
        throw;
    }
}

} // namespace brisk

namespace brisk {

void remove_leftovers(const std::filesystem::path& path) {
    std::error_code ec;
    const std::string prefix = temporary_prefix(path);
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".tmp")) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace brisk
