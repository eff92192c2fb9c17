#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/chunk/streams.h"

namespace Morvane {

// Appends little-endian values to a state blob.
class BlobWriter {
public:
    explicit BlobWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    template <class T> void put(T v) {
        std::uint8_t raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        bytes_.insert(bytes_.end(), raw, raw + sizeof v);
    }
    void put_bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Thrown inside the blob reader for any short or invalid field.
struct BlobError {};

// Reads little-endian values from a state blob; every short read is a BlobError.
class BlobReader {
public:
    explicit BlobReader(qor::SpanSource& source) : source_(source) {}
    template <class T> T get() {
        T v;
        if (!source_.read(&v, sizeof v)) throw BlobError{};
        return v;
    }
    // A count of items of item_size bytes each that the blob can really hold.
    std::uint32_t count(std::uint32_t n, std::size_t item_size) {
        if (static_cast<std::uint64_t>(n) * item_size > source_.remaining()) throw BlobError{};
        return n;
    }
    void bytes(void* out, std::uint32_t n) {
        if (!source_.read(out, n)) throw BlobError{};
    }

private:
    qor::SpanSource& source_;
};

} // namespace Morvane
