/*
 * Serialises a StateMap into the tagged layout that ChunkReader parses. The constructor emits the
 * magic and type id, each write_object call adds one complete object, and finish closes the chunk
 * once, so the destructor adds nothing after an explicit finish.
 */
#include "framework/chunk/chunk_writer.h"

#include <bit>

#include "framework/chunk/chunk_format.h"

namespace qor::chunk {

static_assert(std::endian::native == std::endian::little, "chunks are written in host byte order");

ChunkWriter::ChunkWriter(OutputStream& out, std::uint64_t type_id) : out_(out) {
    put_value(kMagic);
    put_value(type_id);
}

ChunkWriter::~ChunkWriter() { finish(); }

void ChunkWriter::finish() {
    if (finished_) return;
    finished_ = true;
    put_value(kTagEnd);
}

void ChunkWriter::write_object(const StateMap& state) {
    put_value(kTagObject);
    put_value(state.version);
    put(state.name.data(), static_cast<std::uint32_t>(state.name.size()));
    // The end tag is zero, so it also terminates the name.
    put_value(kTagEnd);

    for (const auto& [key, v] : state.values) {
        // Small integral values take one byte.
        const bool fits_int8 = v >= -128.0f && v <= 127.0f &&
                               static_cast<float>(static_cast<std::int8_t>(static_cast<int>(v))) == v;
        // Key 3 with 5.0 becomes 0x88 0x03 0x05, three bytes; with 0.5 it becomes 0x94 0x03 and
        // four float bytes. NaN fails the range test and stays a float.
        const std::uint8_t kind = fits_int8 ? kKindInt8 : kKindFloat;
        if (key < 256) {
            put_value(static_cast<std::uint8_t>(kind | kTagShortKey));
            put_value(static_cast<std::uint8_t>(key));
        } else {
            put_value(kind);
            put_value(key);
        }
        if (fits_int8)
            put_value(static_cast<std::int8_t>(static_cast<int>(v)));
        else
            put_value(v);
    }

    if (!state.blob.empty()) {
        put_value(kTagBlob);
        put_value(static_cast<std::uint32_t>(state.blob.size()));
        put(state.blob.data(), static_cast<std::uint32_t>(state.blob.size()));
    }
    put_value(kTagEnd);
}

} // namespace qor::chunk
