#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"

namespace qor {

// Byte source. read delivers all count bytes and returns true, or returns false.
class InputStream {
public:
    virtual bool read(void* destination, std::uint32_t count) = 0;

protected:
    ~InputStream() = default;
};

// Byte sink. Writers do not look at a result.
class OutputStream {
public:
    virtual void write(const void* source, std::uint32_t count) = 0;

protected:
    ~OutputStream() = default;
};

// Appends to a byte vector owned by the caller.
class VectorOutputStream final : public OutputStream {
public:
    explicit VectorOutputStream(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void write(const void* source, std::uint32_t count) override;

private:
    std::vector<std::uint8_t>& bytes_;
};

// Reads from a byte span with a cursor; a short read leaves the cursor alone.
class SpanSource final : public InputStream {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool read(void* destination, std::uint32_t count) override;
    std::size_t remaining() const { return bytes_.size() - cursor_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t cursor_ = 0;
};

// Reads a file from its start. Opening throws platform::FileError.
class FileInputStream final : public InputStream {
public:
    explicit FileInputStream(const std::string& path) : file_(path, platform::File::Mode::Read) {}
    bool read(void* destination, std::uint32_t count) override;

private:
    platform::File file_;
};

// Creates or truncates a file. Opening and writing throw platform::FileError.
class FileOutputStream final : public OutputStream {
public:
    explicit FileOutputStream(const std::string& path)
        : file_(path, platform::File::Mode::CreateWrite) {}
    void write(const void* source, std::uint32_t count) override { file_.write(source, count); }

private:
    platform::File file_;
};

} // namespace qor
