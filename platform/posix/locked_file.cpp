#include "platform/locked_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/system_error.h"

namespace platform {

namespace {

int open_flags(LockedFile::Mode mode) {
    switch (mode) {
    case LockedFile::Mode::Read: return O_RDONLY;
    case LockedFile::Mode::Write: return O_WRONLY | O_CREAT;
    case LockedFile::Mode::ReadWrite: return O_RDWR;
    case LockedFile::Mode::ReadWriteCreate: return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

} // namespace

LockedFile::LockedFile(LockedFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

int LockedFile::open(const std::string& path, Mode mode) {
    // A writer may replace the file by renaming a new one over it while this
    // open waits: a lock on the file that was there protects nothing, so
    // the open starts again on the new one.
    for (int attempt = 0;; ++attempt) {
        const int code = open_once(path, mode);
        if (code != kReplaced) return code;
        if (attempt == 100) return EWOULDBLOCK;
    }
}

int LockedFile::open_once(const std::string& path, Mode mode) {
    close();
    // Non-blocking so that a FIFO in the library cannot hang the open; only
    // regular files are accepted below.
    int fd;
    do {
        fd = ::open(path.c_str(), open_flags(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;

    auto fail = [fd](int code) {
        ::close(fd);
        return code;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : not_regular_file_error());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
    struct stat now;
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) return fail(kReplaced);
    // Truncating only once the lock is held leaves a file that someone else
    // has open untouched.
    if (mode == Mode::Write && ::ftruncate(fd, 0) != 0) return fail(errno);
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    handle_ = fd;
    return 0;
}

int LockedFile::read(void* destination, std::size_t count, std::size_t& done) {
    done = 0;
    if (handle_ < 0) return EBADF;
    auto* out = static_cast<char*>(destination);
    while (done < count) {
        const ssize_t n = ::read(handle_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int LockedFile::write(const void* source, std::size_t count, std::size_t& done) {
    done = 0;
    if (handle_ < 0) return EBADF;
    const auto* in = static_cast<const char*>(source);
    while (done < count) {
        const ssize_t n = ::write(handle_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int LockedFile::seek(std::int64_t offset, int origin, std::uint64_t& position) {
    if (handle_ < 0) return EBADF;
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
    if (result < 0) return errno;
    position = static_cast<std::uint64_t>(result);
    return 0;
}

int LockedFile::truncate(std::uint64_t size) {
    if (handle_ < 0) return EBADF;
    return ::ftruncate(handle_, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int LockedFile::sync() {
    if (handle_ < 0) return EBADF;
    return ::fsync(handle_) == 0 ? 0 : errno;
}

void LockedFile::close() {
    if (handle_ >= 0) {
        ::close(handle_);   // releases the lock
        handle_ = -1;
    }
}

} // namespace platform
