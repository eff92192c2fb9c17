/*
 * Gives one handle at a time exclusive use of a file, with the lock made by opening it without
 * sharing, so it lasts exactly as long as the handle. Methods return 0 or a Windows error code
 * instead of throwing, and those that need an open file answer ERROR_INVALID_HANDLE when there is
 * none. read(), write() and seek() share the handle's file pointer, which truncate() moves and
 * then puts back.
 */
#include "platform/locked_file.h"

#include <algorithm>
#include <utility>
#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

int last_error() { return static_cast<int>(::GetLastError()); }

// The two CreateFileW arguments that depend on the mode: what the handle may do, and what happens
// when the file exists or is missing.
struct Access {
    DWORD rights;
    DWORD disposition;
};

Access access_of(LockedFile::Mode mode) {
    switch (mode) {
    case LockedFile::Mode::Read: return {GENERIC_READ, OPEN_EXISTING};
    case LockedFile::Mode::Write: return {GENERIC_WRITE, CREATE_ALWAYS};
    case LockedFile::Mode::ReadWrite: return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING};
    // OPEN_ALWAYS creates a missing file but keeps the contents of an existing one, unlike
    // CREATE_ALWAYS above.
    case LockedFile::Mode::ReadWriteCreate: return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    }
    return {GENERIC_READ, OPEN_EXISTING};
}

} // namespace

LockedFile::LockedFile(LockedFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

// One attempt is enough here, because a file cannot be replaced between opening and locking when
// both are the same call. A busy file is reported at once; waiting is left to the caller.
int LockedFile::open(const std::string& path, Mode mode) { return open_once(path, mode); }

int LockedFile::open_once(const std::string& path, Mode mode) {
    // Whatever was open is given up first, so a failed open leaves the object closed rather than
    // on its former file.
    close();
    bool ok = false;
    const std::wstring wide = win32::widen(path, &ok);
    if (!ok || wide.empty()) return ERROR_INVALID_NAME;
    // No sharing: while this handle is open every other open of the file
    // fails with a sharing violation, and a file open here cannot be renamed
    // over. CREATE_ALWAYS truncates only once the open has succeeded.
    const Access access = access_of(mode);
    const HANDLE h = ::CreateFileW(wide.c_str(), access.rights, 0, nullptr, access.disposition, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    // The error code must be fetched before another system call can overwrite it.
    if (h == INVALID_HANDLE_VALUE) return last_error();
    if (::GetFileType(h) != FILE_TYPE_DISK) {   // pipes, and devices such as CON or NUL
        ::CloseHandle(h);
        return not_regular_file_error();
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

int LockedFile::read(void* destination, std::size_t count, std::size_t& done) {
    done = 0;
    if (handle_ == kNoHandle) return ERROR_INVALID_HANDLE;
    auto* out = static_cast<char*>(destination);
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        // On failure done still tells how many bytes earlier rounds transferred.
        if (!::ReadFile(native(handle_), out + done, chunk, &n, nullptr)) return last_error();
        if (n == 0) break;
        done += n;
    }
    return 0;
}

int LockedFile::write(const void* source, std::size_t count, std::size_t& done) {
    done = 0;
    if (handle_ == kNoHandle) return ERROR_INVALID_HANDLE;
    const auto* in = static_cast<const char*>(source);
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(native(handle_), in + done, chunk, &n, nullptr)) return last_error();
        done += n;
    }
    return 0;
}

int LockedFile::seek(std::int64_t offset, int origin, std::uint64_t& position) {
    if (handle_ == kNoHandle) return ERROR_INVALID_HANDLE;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER result;
    // 0 counts from the start and 1 from the current position; every other value counts from the
    // end. position is written only on success.
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    if (!::SetFilePointerEx(native(handle_), distance, &result, method)) return last_error();
    position = static_cast<std::uint64_t>(result.QuadPart);
    return 0;
}

int LockedFile::truncate(std::uint64_t size) {
    if (handle_ == kNoHandle) return ERROR_INVALID_HANDLE;
    // SetEndOfFile cuts at the file pointer; the caller's position is kept.
    LARGE_INTEGER zero{};
    LARGE_INTEGER here;
    // Moving by zero from the current position changes nothing and reports where the pointer
    // stands.
    if (!::SetFilePointerEx(native(handle_), zero, &here, FILE_CURRENT)) return last_error();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // With the pointer at 100, truncate(40) moves it to 40, cuts there and returns it to 100, now
    // past the end. A size beyond the end extends the file instead.
    if (!::SetFilePointerEx(native(handle_), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(native(handle_))) {
        // Saved before the pointer is restored, since that call may replace the last error.
        const int code = last_error();
        ::SetFilePointerEx(native(handle_), here, nullptr, FILE_BEGIN);
        return code;
    }
    if (!::SetFilePointerEx(native(handle_), here, nullptr, FILE_BEGIN)) return last_error();
    return 0;
}

int LockedFile::sync() {
    if (handle_ == kNoHandle) return ERROR_INVALID_HANDLE;
    return ::FlushFileBuffers(native(handle_)) ? 0 : last_error();
}

void LockedFile::close() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(native(handle_));
        handle_ = kNoHandle;
    }
}

} // namespace platform
