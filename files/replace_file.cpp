#include "files/replace_file.h"

#include <atomic>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/file.h"
#include "platform/file_rename.h"
#include "text/path_text.h"

namespace brisk {

namespace {

// "." + the target's name + ".": a leading dot keeps the preset scan from
// listing it, the target's name tells whose it is. Cut, so that the whole
// name stays within the 255 bytes a file name may take.
std::string temporary_prefix(const std::filesystem::path& target) {
    std::string name = utf8_of(target.filename()).substr(0, 200);
    // A cut through a multi-byte character would leave text that is not UTF-8.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    return "." + name + ".";
}

// Unique among the saves of all processes writing to the same folder.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
#ifdef _WIN32
    const int process = ::_getpid();
#else
    const int process = ::getpid();
#endif
    return target.parent_path() /
           path_of_utf8(temporary_prefix(target) + std::to_string(process) + "-" + std::to_string(serial++) + ".tmp");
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
        // A replaced file keeps its access rights, and its owner when this
        // process may give it away (root working on a user's library).
        const std::filesystem::file_status existing = std::filesystem::status(target, ec);
        if (!ec && std::filesystem::is_regular_file(existing))
            std::filesystem::permissions(temporary, existing.permissions(), ec);
#ifndef _WIN32
        struct stat owner;
        if (::stat(target.c_str(), &owner) == 0 && (owner.st_uid != ::geteuid() || owner.st_gid != ::getegid()) &&
            ::chown(temporary.c_str(), owner.st_uid, owner.st_gid) != 0) {
            // Not ours to give: the new file belongs to whoever wrote it.
        }
#endif
        if (const int code = platform::rename_over(utf8_of(temporary), utf8_of(target)); code != 0) throw IOError(code);
    } catch (...) {
        std::filesystem::remove(temporary, ec);
        throw;
    }
}

void remove_leftovers(const std::filesystem::path& path) {
    std::error_code ec;
    const std::string prefix = temporary_prefix(path);
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8_of(it->path().filename());
        if (name.starts_with(prefix) && name.ends_with(".tmp")) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace brisk
