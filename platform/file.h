#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A failed file operation; the message carries the system's reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open file. Reading and writing are unbuffered and move a shared cursor.
class File {
public:
    enum class Mode {
        Read,          // existing regular file, read only (a pipe or a device is refused)
        CreateWrite,   // created or truncated, write only
    };

    File() = default;
    File(const std::string& path, Mode mode);   // path in UTF-8; throws FileError
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return handle_ != kNoHandle; }
    // Reads up to count bytes; returns how many arrived (0 at the end).
    std::size_t read(void* destination, std::size_t count);
    // Writes all count bytes or throws FileError.
    void write(const void* source, std::size_t count);
    void close();

private:
    // A file descriptor, or a Windows HANDLE (INVALID_HANDLE_VALUE is -1 too).
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::string path_;
};

// The system's text for the last error of the calling thread.
std::string last_error_text();

// The whole of a regular file, as Mode::Read opens it; throws FileError.
inline std::vector<std::uint8_t> read_whole_file(const std::string& path) {
    File file(path, File::Mode::Read);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    while (const std::size_t n = file.read(buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

} // namespace platform
