#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "files/io_error.h"
#include "platform/locked_file.h"

namespace brisk {

// How a file is opened. Every mode opens without sharing: while the handle is
// open, any other open of the file, from this process or another, fails.
enum class OpenMode {
    Read = 1,              // existing file, read access (presets, presets.db)
    Write = 2,             // created or truncated, write access (presets, snapshots)
    ReadWrite = 3,         // existing file, read and write access (presets.db)
    ReadWriteCreate = 4,   // created when missing, never truncated (presets.db updates)
};

enum class SeekOrigin { Start = 0, Current = 1, End = 2 };

struct Transfer {
    std::size_t bytes = 0;
    bool complete = false;   // all requested bytes moved
};

// Owns one open file, closed exactly once. Every failure throws IOError.
class File {
public:
    File() = default;
    File(const std::filesystem::path& path, OpenMode mode) { open(path, mode); }

    void open(const std::filesystem::path& path, OpenMode mode);
    // Like open, but returns the system's error code (0 on success) instead of throwing.
    int try_open(const std::filesystem::path& path, OpenMode mode);
    bool is_open() const { return file_.is_open(); }

    Transfer read(void* destination, std::size_t count);
    Transfer write(const void* source, std::size_t count);
    // Writes all bytes or throws.
    void write_all(const void* source, std::size_t count);
    // Reads from the current position to the end of the file, or until
    // max_bytes have arrived.
    std::vector<std::uint8_t> read_to_end(std::size_t max_bytes = SIZE_MAX);
    std::uint64_t seek(std::int32_t offset, SeekOrigin origin);
    void truncate(std::uint64_t size);
    // Returns once the written bytes are on the storage device.
    void sync();
    void close() { file_.close(); }

private:
    platform::LockedFile file_;
};

} // namespace brisk
