// Feeds arbitrary bytes to the state loader, the way a host or a preset file
// would: chunk reading, then the full or the compact load into one instance,
// one block rendered, and a save-load-save round trip that must give the
// same bytes twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "framework/null_host.h"

namespace {

Morvane::Plugin& instance() {
    static qor::NullHost host;
    static const std::unique_ptr<Morvane::Plugin> plugin = [] {
        auto p = std::make_unique<Morvane::Plugin>(host);
        p->push_all_settings();
        // A low rate keeps the effects' lines short: an oversampling switch
        // in a fuzzed state resizes them, and the loader is what is tested.
        p->set_sample_rate(8000.0);
        return p;
    }();
    return *plugin;
}

std::vector<std::uint8_t> save(Morvane::Plugin& p, bool compact) {
    qor::StateMap state;
    {
        std::lock_guard lock(p.command_lock());
        p.collect_state(state, compact);
    }
    std::vector<std::uint8_t> bytes;
    qor::VectorOutputStream out(bytes);
    qor::chunk::write_state_chunk(out, state);
    return bytes;
}

void load(Morvane::Plugin& p, const std::vector<std::uint8_t>& bytes, bool compact) {
    qor::SpanSource in(bytes);
    p.apply_state(qor::chunk::read_state_chunk(in), compact);
}

void render(Morvane::Plugin& p) {
    float left[16], right[16];
    float* channels[2] = {left, right};
    qor::AudioBus<float> bus{false, channels, 2};
    p.clear_events();
    p.push_event(qor::Event::note_on(0, 60, 100));
    p.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), 16);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Morvane::Plugin& plugin = instance();
    const bool compact = size > 0 && (data[size - 1] & 1);
    qor::StateMap state;
    try {
        qor::SpanSource in(std::span<const std::uint8_t>(data, size));
        state = qor::chunk::read_state_chunk(in);
        plugin.apply_state(state, compact);
    } catch (const std::runtime_error&) {
        return 0;   // a malformed chunk or a refused state: nothing to compare
    }
    render(plugin);
    const std::vector<std::uint8_t> first = save(plugin, compact);
    load(plugin, first, compact);
    const std::vector<std::uint8_t> second = save(plugin, compact);
    if (first != second) {
        std::fprintf(stderr, "a saved state loads into a different state\n");
        __builtin_trap();
    }
    return 0;
}
