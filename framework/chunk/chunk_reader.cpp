/*
 * Parses a tagged binary chunk back into a StateMap. open must come first, since it decides
 * whether the version is taken from the header or from each object; read_object then takes one
 * object per call until it meets the end byte. Fields are read in host byte order, and a short
 * read throws wherever it happens, which can leave the caller's map partly filled.
 */
#include "framework/chunk/chunk_reader.h"

#include <algorithm>

#include "framework/chunk/chunk_format.h"

namespace qor::chunk {

namespace {
// Blobs are read piecewise, so a lying length field costs at most one piece
// of memory beyond what the stream really holds.
constexpr std::uint32_t kBlobPiece = 64 * 1024;
} // namespace

template <class T> T ChunkReader::get() {
    T v;
    if (!in_.read(&v, sizeof v)) throw FormatError();
    return v;
}

void ChunkReader::open(std::uint64_t expected_type_id) {
    const auto magic = get<std::uint32_t>();
    if (magic != kMagic && magic != kOlderMagic) throw FormatError();
    if (get<std::uint64_t>() != expected_type_id) throw FormatError();
    older_form_ = magic == kOlderMagic;
    if (older_form_) header_version_ = get<std::int32_t>();
}

bool ChunkReader::read_object(StateMap& state) {
    const auto tag = get<std::uint8_t>();
    if (tag == kTagEnd) return false;
    if (tag != kTagObject) throw FormatError();

    state.version = older_form_ ? header_version_ : get<std::int32_t>();
    state.name.clear();
    for (char c = get<char>(); c != '\0'; c = get<char>()) state.name += c;
    // Name and blob are replaced but values is not cleared, so keys already in the map keep their
    // old values; pass an empty map.
    read_entries(state);
    return true;
}

void ChunkReader::read_entries(StateMap& state) {
    for (;;) {
        const auto tag = get<std::uint8_t>();
        if (tag == kTagEnd) return;
        if (tag == kTagBlob) {
            read_blob(state);
            continue;
        }
        // The high bit gives the key width, the low seven bits the kind: 0x88 is a one-byte key
        // with an int8, 0x14 a four-byte key with a float.
        const std::uint32_t key =
            (tag & kTagShortKey) ? get<std::uint8_t>() : get<std::uint32_t>();
        float value;
        switch (tag & 0x7F) {
        case kKindDouble: value = static_cast<float>(get<double>()); break;
        case kKindInt8: value = static_cast<float>(get<std::int8_t>()); break;
        case kKindInt32: value = static_cast<float>(get<std::int32_t>()); break;
        case kKindFloat: value = get<float>(); break;
        default: throw FormatError();
        }
        state.values.emplace(key, value);   // the first occurrence wins
    }
}

void ChunkReader::read_blob(StateMap& state) {
    const auto length = get<std::uint32_t>();
    state.blob.clear();
    std::uint32_t done = 0;
    while (done < length) {
        // A length of 100000 is read as 65536 and then 34464 bytes.
        const std::uint32_t piece = std::min(kBlobPiece, length - done);
        state.blob.resize(done + piece);
        if (!in_.read(state.blob.data() + done, piece)) {
            state.blob.clear();
            state.blob.shrink_to_fit();
            throw FormatError();
        }
        done += piece;
    }
}

} // namespace qor::chunk
