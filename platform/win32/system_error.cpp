/*
 * Translates Windows error codes into text and into the few categories callers decide on. One
 * private code, outside the system's range, stands for a path that is not a regular file, and
 * system_error_text() answers it before asking Windows.
 */
#include "platform/system_error.h"

#include <windows.h>

namespace platform {

namespace {

// Bit 29 marks an application's own error code, which no system code uses.
constexpr int kNotRegularFile = 0x20000000 | 1;

} // namespace

std::string system_error_text(int code) {
    if (code == kNotRegularFile) return "not a regular file";
    char buffer[256];
    // Some system messages contain placeholders such as %1; with no arguments to fill them, they
    // must be left as they are.
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                          sizeof buffer, nullptr);
    // length is 0 when Windows has no message or it does not fit, which gives an empty string.
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

bool is_sharing_violation(int code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

bool is_not_found(int code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool is_access_denied(int code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

int not_found_error() { return ERROR_FILE_NOT_FOUND; }

int io_error() { return ERROR_WRITE_FAULT; }

int not_regular_file_error() { return kNotRegularFile; }

} // namespace platform
