#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A regular file held under an exclusive lock for as long as it is open, so a
// second open of the same file, from this process or another one, fails until
// the first is closed (an advisory lock on POSIX, no sharing on Windows).
// Paths are UTF-8. The lock is only ever held on the file
// the path names at that moment, so a file replaced by renaming a new one
// over it is safe to lock. Every operation returns 0 or the system's error
// code; nothing throws.
class LockedFile {
public:
    enum class Mode {
        Read,                // existing file, read only
        Write,               // created or truncated (after the lock is taken), write only
        ReadWrite,           // existing file, read and write
        ReadWriteCreate,     // created when missing, never truncated, read and write
    };

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    int open(const std::string& path, Mode mode);
    bool is_open() const { return handle_ != kNoHandle; }
    // Transfers up to count bytes; done tells how many moved (fewer only at the end of the file).
    int read(void* destination, std::size_t count, std::size_t& done);
    int write(const void* source, std::size_t count, std::size_t& done);
    // origin: 0 start, 1 current position, 2 end.
    int seek(std::int64_t offset, int origin, std::uint64_t& position);
    int truncate(std::uint64_t size);
    // Waits until the written bytes are on the storage device.
    int sync();
    void close();

private:
    static constexpr int kReplaced = -1;   // the path names another file by the time the lock is held
    int open_once(const std::string& path, Mode mode);

    // A file descriptor, or a Windows HANDLE (INVALID_HANDLE_VALUE is -1 too).
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

} // namespace platform
