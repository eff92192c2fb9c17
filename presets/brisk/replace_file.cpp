#include "presets/brisk/replace_file.h"

#include <atomic>
#include <string>
#include <system_error>
#include <unistd.h>

#include "presets/brisk/file.h"

namespace brisk {

namespace {

// Unique among the saves of all processes writing to the same folder; a
// leading dot keeps the preset scan from listing it.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    return target.parent_path() /
           (".morvane-save-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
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
