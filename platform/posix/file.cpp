#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/system_error.h"

namespace platform {

namespace {

std::string error_text(int code) { return std::strerror(code); }

// Why a file that is not a regular one is not read.
int refusal(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : not_regular_file_error(); }

} // namespace

// Call it right after the failure, before another call overwrites errno.
std::string last_error_text() { return error_text(errno); }

File::File(const std::string& path, Mode mode) : path_(path) {
    if (mode == Mode::CreateWrite) {
        handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (handle_ < 0) throw FileError(error_text(errno));
        return;
    }
    // Reading a FIFO waits for a writer, perhaps for ever, and opening a
    // device may act on it: only regular files (also through links) are
    // read. The look before the open leaves everything else unopened; the
    // one after it judges what was opened, should the path have changed in
    // between, and the open does not wait meanwhile.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw FileError(system_error_text(refusal(st)));
    do {
        handle_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (handle_ < 0 && errno == EINTR);
    if (handle_ < 0) throw FileError(error_text(errno));
    const int fd = static_cast<int>(handle_);
    int code = ::fstat(fd, &st) != 0 ? errno : 0;
    if (code == 0 && !S_ISREG(st.st_mode)) code = refusal(st);
    if (code != 0) {
        close();
        throw FileError(system_error_text(code));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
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
