// Feeds arbitrary bytes to the state loader, the way a host or a preset file
// would: chunk reading, then the full and the compact load, then saving again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "framework/null_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qor::NullHost host;
    static auto plugin = std::make_unique<Morvane::Plugin>(host);
    qor::StateMap state;
    try {
        qor::SpanSource in(std::span<const std::uint8_t>(data, size));
        state = qor::chunk::read_state_chunk(in);
    } catch (const qor::chunk::FormatError&) {
        return 0;
    }
    for (bool compact : {false, true}) {
        try {
            plugin->apply_state(state, compact);
        } catch (const std::runtime_error&) {
        }
        float left[64], right[64];
        float* channels[2] = {left, right};
        qor::AudioBus<float> bus{false, channels, 2};
        plugin->process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), 64);
        qor::StateMap again;
        plugin->collect_state(again, compact);
        std::vector<std::uint8_t> bytes;
        qor::VectorOutputStream out(bytes);
        qor::chunk::write_state_chunk(out, again);
    }
    return 0;
}
