#pragma once

#include <cstdint>

#include "framework/chunk/state_map.h"
#include "framework/chunk/streams.h"

namespace qor::chunk {

// Writes one chunk: header on construction, objects, and the end byte when
// finished or destroyed, whichever comes first.
class ChunkWriter {
public:
    ChunkWriter(OutputStream& out, std::uint64_t type_id);
    ~ChunkWriter();
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    void write_object(const StateMap& state);
    void finish();

private:
    void put(const void* bytes, std::uint32_t count) { out_.write(bytes, count); }
    template <class T> void put_value(T v) { put(&v, sizeof v); }

    OutputStream& out_;
    bool finished_ = false;
};

} // namespace qor::chunk
