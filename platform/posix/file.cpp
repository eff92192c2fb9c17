/*
 * Implements File over a POSIX descriptor that the object owns: the constructor opens it, moving
 * hands it over, and close or the destructor releases it. Failures to open, read or write are
 * thrown as FileError with the text for errno.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::string error_text(int code) { return std::strerror(code); }

} // namespace

// Call it right after the failure, before another call overwrites errno.
std::string last_error_text() { return error_text(errno); }

File::File(const std::string& path, Mode mode) : path_(path) {
    const int flags = mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    handle_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (handle_ < 0) throw FileError(error_text(errno));
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        // The source is left with -1, so its destructor closes nothing.
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

std::size_t File::read(void* destination, std::size_t count) {
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    // The system may deliver less than asked, so reading goes on until count is reached or the
    // file ends.
    while (done < count) {
        const ssize_t n = ::read(handle_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(error_text(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::write(const void* source, std::size_t count) {
    const auto* in = static_cast<const char*>(source);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(error_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::close() {
    if (handle_ >= 0) {
        ::close(handle_);
        // Makes a second close harmless, such as the destructor's after an explicit one.
        handle_ = -1;
    }
}

} // namespace platform
