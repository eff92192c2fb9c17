/*
 * Reads and writes whole files through Win32 handles, reporting failures as FileError with the
 * system's text. The constructor opens the handle, read() and write() loop over it from its
 * current position, and close() releases it. kNoHandle in handle_ marks an object that owns
 * nothing, which is what lets moves, close() and the destructor follow one another freely.
 */
#include "platform/file.h"

#include <algorithm>
#include <utility>
#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

std::string last_error_text() { return system_error_text(static_cast<int>(::GetLastError())); }

File::File(const std::string& path, Mode mode) : path_(path) {
    bool ok = false;
    const std::wstring wide = win32::widen(path, &ok);
    if (!ok || wide.empty()) throw FileError(system_error_text(ERROR_INVALID_NAME));
    const bool reading = mode == Mode::Read;
    // A reader lets other readers in but no writers; a writer shares with nobody. CREATE_ALWAYS
    // empties a file that already exists.
    const HANDLE h = ::CreateFileW(wide.c_str(), reading ? GENERIC_READ : GENERIC_WRITE, reading ? FILE_SHARE_READ : 0,
                                   nullptr, reading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw FileError(last_error_text());
    handle_ = reinterpret_cast<std::intptr_t>(h);
    // Reading a pipe waits for its writer, perhaps for ever; CON waits for
    // the keyboard. Only files on disk are read.
    if (reading && ::GetFileType(h) != FILE_TYPE_DISK) {
        // The destructor does not run for a constructor that throws, so the handle has to be
        // released here.
        close();
        throw FileError(system_error_text(not_regular_file_error()));
    }
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The handle held so far is released first; overwriting handle_ would leak it.
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        path_ = std::move(other.path_);
    }
    return *this;
}

std::size_t File::read(void* destination, std::size_t count) {
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < count) {
        // ReadFile takes a 32-bit count, so large requests go in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(native(handle_), out + done, chunk, &n, nullptr)) throw FileError(last_error_text());
        // Success with zero bytes is the end of the file, so a result below count means the file
        // ended early.
        if (n == 0) break;
        done += n;
    }
    return done;
}

void File::write(const void* source, std::size_t count) {
    const auto* in = static_cast<const char*>(source);
    std::size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(native(handle_), in + done, chunk, &n, nullptr)) throw FileError(last_error_text());
        done += n;
    }
}

void File::close() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(native(handle_));
        handle_ = kNoHandle;
    }
}

} // namespace platform
