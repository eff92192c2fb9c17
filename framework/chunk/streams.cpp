/*
 * Implements the memory and file streams that chunks pass through, reporting a failed read as
 * false.
 */
#include "framework/chunk/streams.h"

#include <cstring>

namespace qor {

void VectorOutputStream::write(const void* source, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
}

bool SpanSource::read(void* destination, std::uint32_t count) {
    if (count > remaining()) return false;
    // An empty span may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (count != 0) std::memcpy(destination, bytes_.data() + cursor_, count);
    cursor_ += count;
    return true;
}

bool FileInputStream::read(void* destination, std::uint32_t count) {
    try {
        return file_.read(destination, count) == count;
    } catch (const platform::FileError&) {
        return false;
    }
}

} // namespace qor
