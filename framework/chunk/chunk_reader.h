#pragma once

#include <cstdint>

#include "framework/chunk/format_error.h"
#include "framework/chunk/state_map.h"
#include "framework/chunk/streams.h"

namespace qor::chunk {

// Reads chunks; every malformed byte throws FormatError. The caller's map is
// only touched by read_object, so a caller that reads into a scratch map and
// applies it afterwards changes nothing on failure.
class ChunkReader {
public:
    explicit ChunkReader(InputStream& in) : in_(in) {}

    // Reads and checks the header.
    void open(std::uint64_t expected_type_id);
    // Reads the next object; false when the chunk holds no further object.
    bool read_object(StateMap& state);

private:
    template <class T> T get();
    void read_entries(StateMap& state);
    void read_blob(StateMap& state);

    InputStream& in_;
    bool older_form_ = false;
    std::int32_t header_version_ = 0;
};

} // namespace qor::chunk
