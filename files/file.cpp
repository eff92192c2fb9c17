/*
 * Turns the platform file's status codes into exceptions: operations pass their code to check,
 * which throws IOError for anything but 0. try_open hands the code back instead, and open is built
 * on it. A short transfer with code 0 is no error to read and write, which report it in Transfer;
 * write_all and read_to_end act on that.
 */
#include "files/file.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>

#include "platform/system_error.h"

namespace brisk {

namespace {

platform::LockedFile::Mode platform_mode(OpenMode mode) {
    switch (mode) {
    case OpenMode::Read: return platform::LockedFile::Mode::Read;
    case OpenMode::Write: return platform::LockedFile::Mode::Write;
    case OpenMode::ReadWrite: return platform::LockedFile::Mode::ReadWrite;
    case OpenMode::ReadWriteCreate: return platform::LockedFile::Mode::ReadWriteCreate;
    }
    return platform::LockedFile::Mode::Read;
}

void check(int code) {
    if (code != 0) throw IOError(code);
}

} // namespace

void File::open(const std::filesystem::path& path, OpenMode mode) { check(try_open(path, mode)); }

int File::try_open(const std::filesystem::path& path, OpenMode mode) {
    // An empty path (no library folder) must not turn into the working directory.
    if (path.empty()) return platform::not_found_error();
    return file_.open(utf8_of(path), platform_mode(mode));
}

Transfer File::read(void* destination, std::size_t count) {
    std::size_t done = 0;
    check(file_.read(destination, count, done));
    return {done, done == count};
}

Transfer File::write(const void* source, std::size_t count) {
    std::size_t done = 0;
    check(file_.write(source, count, done));
    return {done, done == count};
}

void File::write_all(const void* source, std::size_t count) {
    // A short write can come with code 0, so the exception needs a code of its own.
    if (!write(source, count).complete) throw IOError(platform::io_error());
}

std::vector<std::uint8_t> File::read_to_end(std::size_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    while (bytes.size() < max_bytes) {
        // The last request shrinks to what max_bytes still allows: for 20000 the loop asks for
        // 16384, then 3616.
        const Transfer t = read(buffer, std::min(sizeof buffer, max_bytes - bytes.size()));
        bytes.insert(bytes.end(), buffer, buffer + t.bytes);
        // A short read counts as the end; without a limit, a file of exactly 16384 bytes takes a
        // second read that yields 0.
        if (!t.complete) break;
    }
    return bytes;
}

std::uint64_t File::seek(std::int32_t offset, SeekOrigin origin) {
    std::uint64_t position = 0;
    check(file_.seek(offset, static_cast<int>(origin), position));
    return position;
}

void File::truncate(std::uint64_t size) { check(file_.truncate(size)); }

void File::sync() { check(file_.sync()); }

} // namespace brisk
