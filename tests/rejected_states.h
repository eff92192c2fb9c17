#pragma once

#include <cstdint>
#include <vector>

#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_writer.h"
#include "framework/chunk/state_map.h"
#include "framework/chunk/streams.h"

namespace morvane_test {

// Saved states a host may hand back that the plug-in must refuse, leaving its
// sound as it was: garbage, `valid` cut short, a well-formed chunk whose state
// has out-of-range settings, and nothing at all.
inline std::vector<std::vector<std::uint8_t>> rejected_states(const std::vector<std::uint8_t>& valid) {
    qor::StateMap bad;
    bad.version = 7;
    bad.values = {{45, 10.0f}, {121, -12.0f}};
    std::vector<std::uint8_t> refused;
    {
        qor::VectorOutputStream stream(refused);
        qor::chunk::ChunkWriter writer(stream, qor::chunk::kStateChunkType);
        writer.write_object(bad);
    }
    return {{1, 2, 3}, std::vector<std::uint8_t>(valid.begin(), valid.begin() + 40), refused, {}};
}

} // namespace morvane_test
