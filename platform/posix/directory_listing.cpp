/*
 * Lists a folder through a POSIX directory stream: open takes the stream and records the folder's
 * identity, next steps through the entries, and close releases the stream. One object owns one
 * stream at a time, so opening again or assigning over it closes the previous one.
 */
#include "platform/directory_listing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

DirectoryListing::Kind kind_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return DirectoryListing::Kind::Directory;
    if (S_ISREG(st.st_mode)) return DirectoryListing::Kind::File;
    return DirectoryListing::Kind::Other;
}

} // namespace

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : dir_(std::exchange(other.dir_, nullptr)), id_(other.id_) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
    if (this != &other) {
        close();
        dir_ = std::exchange(other.dir_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

int DirectoryListing::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    // Asking the descriptor rather than the path ties the id to the very folder being read, even
    // if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    // On success the stream owns fd and closedir closes it; on failure it is still ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    dir_ = dir;
    id_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return 0;
}

int DirectoryListing::next(Entry& entry, bool& at_end) {
    // Stays true on errors too, so callers must check the return code to tell a failure from the
    // end.
    at_end = true;
    if (!dir_) return EBADF;
    DIR* dir = static_cast<DIR*>(dir_);
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) return errno;
        if (d->d_name[0] == '.') continue;
        entry.name = d->d_name;
        switch (d->d_type) {
        case DT_DIR: entry.kind = Kind::Directory; break;
        case DT_REG: entry.kind = Kind::File; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Flag 0 makes fstatat follow links, so a link to a folder counts as a Directory and a
            // dangling one as Other.
            struct stat st;
            entry.kind = ::fstatat(::dirfd(dir), d->d_name, &st, 0) == 0 ? kind_of(st) : Kind::Other;
            break;
        }
        default: entry.kind = Kind::Other; break;
        }
        at_end = false;
        return 0;
    }
}

void DirectoryListing::close() {
    if (dir_) {
        ::closedir(static_cast<DIR*>(dir_));
        dir_ = nullptr;
    }
}

} // namespace platform
