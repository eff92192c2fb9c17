/*
 * Saves the current controller values as one versioned object, keyed by parameter id, in a chunk
 * of its own type, and reads them back all or nothing: a caller gets a full set or none.
 */
#include "framework/vst3/vst3_controller_state.h"

#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"

namespace qor::vst3 {

namespace {
constexpr std::int32_t kControllerStateVersion = 1;
} // namespace

void write_controller_state(qor::OutputStream& out, const ControllerValues& values) {
    StateMap state;
    state.version = kControllerStateVersion;
    // A value the host has requested but no block has taken yet is saved too, since request() also
    // updates current().
    for (const ControllerParameter& c : kControllerParameters)
        state.values.emplace(c.id, static_cast<float>(values.current(c)));
    chunk::ChunkWriter writer(out, chunk::kVst3ControllerChunkType);
    writer.write_object(state);
}

std::optional<ControllerState> read_controller_state(qor::InputStream& in) {
    StateMap state;
    try {
        chunk::ChunkReader reader(in);
        reader.open(chunk::kVst3ControllerChunkType);
        // One object and the chunk's end, so that no truncation passes.
        StateMap more;
        if (!reader.read_object(state) || reader.read_object(more)) return std::nullopt;
    } catch (const chunk::FormatError&) {
        return std::nullopt;
    }
    // Any other version is refused, newer or older.
    if (state.version != kControllerStateVersion) return std::nullopt;
    ControllerState values{};
    for (std::size_t i = 0; i < kControllerParameters.size(); ++i) {
        const auto found = state.values.find(kControllerParameters[i].id);
        // The negated range test also rejects not-a-number, which fails both comparisons; ids
        // outside the table are ignored.
        if (found == state.values.end() || !(found->second >= 0.0f && found->second <= 1.0f)) return std::nullopt;
        // Results follow table order, not the order stored.
        values[i] = found->second;
    }
    return values;
}

} // namespace qor::vst3
