#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Below every errno value (which are positive).
constexpr int kNotRegularFile = -1000;

} // namespace

std::string system_error_text(int code) {
    if (code == kNotRegularFile) return "not a regular file";
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not live in buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

bool is_sharing_violation(int code) { return code == EWOULDBLOCK || code == EAGAIN; }

bool is_not_found(int code) { return code == ENOENT; }

bool is_access_denied(int code) { return code == EACCES || code == EROFS || code == EPERM; }

int not_found_error() { return ENOENT; }

int io_error() { return EIO; }

int not_regular_file_error() { return kNotRegularFile; }

} // namespace platform
