// Costs of the plug-in core around the engine: block processing with events,
// and the state and chunk work of saving and loading a sound.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "core/plugin.h"
#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"

namespace {

class BenchHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {true, true, true, 120.0f, 0, 0.0}; }
    void mark_dirty() override {}
    void values_changed() override {}
};

struct Instance {
    BenchHost host;
    std::unique_ptr<Morvane::Plugin> plugin = std::make_unique<Morvane::Plugin>(host);
    Instance() {
        plugin->push_all_settings();
        plugin->set_sample_rate(48000.0);
        plugin->reset();
    }
};

void BM_ProcessBlock(benchmark::State& state) {
    Instance i;
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    std::vector<float> left(frames), right(frames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    for (auto _ : state) {
        i.plugin->clear_events();
        i.plugin->push_event(qor::Event::note_on(0, 60, 100));
        i.plugin->push_event(qor::Event::note_off(frames / 2, 60));
        i.plugin->process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), frames);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ProcessBlock)->Arg(64)->Arg(512);

void BM_SaveState(benchmark::State& state) {
    Instance i;
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        qor::StateMap map;
        i.plugin->collect_state(map, false);
        bytes.clear();
        qor::VectorOutputStream out(bytes);
        qor::chunk::ChunkWriter writer(out, qor::chunk::kStateChunkType);
        writer.write_object(map);
        writer.finish();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveState);

void BM_LoadState(benchmark::State& state) {
    Instance i;
    qor::StateMap saved;
    i.plugin->collect_state(saved, false);
    std::vector<std::uint8_t> bytes;
    {
        qor::VectorOutputStream out(bytes);
        qor::chunk::ChunkWriter writer(out, qor::chunk::kStateChunkType);
        writer.write_object(saved);
    }
    for (auto _ : state) {
        qor::SpanSource in(bytes);
        qor::chunk::ChunkReader reader(in);
        reader.open(qor::chunk::kStateChunkType);
        qor::StateMap map;
        reader.read_object(map);
        i.plugin->apply_state(map, false);
    }
}
BENCHMARK(BM_LoadState);

} // namespace
