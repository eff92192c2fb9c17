#pragma once

#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"

namespace qor::chunk {

// A whole plug-in state chunk: header, one object, end byte.
inline void write_state_chunk(OutputStream& out, const StateMap& state) {
    ChunkWriter writer(out, kStateChunkType);
    writer.write_object(state);
}

// Reads a plug-in state chunk; a chunk without an object is malformed too.
inline StateMap read_state_chunk(InputStream& in) {
    ChunkReader reader(in);
    reader.open(kStateChunkType);
    StateMap state;
    if (!reader.read_object(state)) throw FormatError();
    return state;
}

} // namespace qor::chunk
