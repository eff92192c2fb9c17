// Costs of the plug-in core around the engine: block processing with events,
// and the state and chunk work of saving and loading a sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <mutex>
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

// The calling thread's CPU time: unlike the clock on the wall it leaves out
// the time this shared machine gives to other processes.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The 480-frame process call right after a host state load (the full form,
// as a host saves it) that changes all four waves, with four notes starting
// in it: the time is that one call's CPU time, mean over loads; "p99_us",
// "p999_us" and "worst_us" the 99th and 99.9th percentile and the slowest.
// The load itself runs first on the loading thread, uncounted. "effects":
// the loaded sounds have the chorus, reverb and delay on, so the call also
// resets them. "load:0" skips the loads, leaving the same calls with their
// note starts, for comparison.
void BM_BlockAfterStateLoad(benchmark::State& state) {
    const bool effects = state.range(0) != 0;
    const bool loads = state.range(1) != 0;
    Instance i;
    Morvane::Plugin& p = *i.plugin;
    // Sounds with waves of their own: by the time a sound comes round again
    // its tables are long gone, so every load builds four.
    std::vector<qor::StateMap> sounds(64);
    {
        std::lock_guard lock(p.command_lock());
        p.set_voice_mode(2);
        p.effects.chorus_on = p.effects.reverb_on = p.effects.delay_on = effects;
        for (std::size_t v = 0; v < sounds.size(); ++v) {
            for (int s = 0; s < 4; ++s) {
                std::array<float, Morvane::kHarmonicCount> harmonics{1.0f};
                harmonics[1 + (v + 3 * s) % (Morvane::kHarmonicCount - 1)] = 0.25f + 0.01f * static_cast<float>(v);
                p.set_wave_source(s, Morvane::WaveSource::Harmonics);
                p.set_wave_harmonics(s, harmonics);
            }
            p.collect_state(sounds[v], false);
        }
    }
    constexpr std::uint32_t frames = 480;
    std::vector<float> left(frames), right(frames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    std::vector<double> calls;
    calls.reserve(1 << 20);
    int load = 0;
    for (auto _ : state) {
        if (loads || load == 0) p.apply_state(sounds[load % sounds.size()], false);
        ++load;
        p.clear_events();
        for (std::uint8_t n = 0; n < 4; ++n) p.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + 7 * n), 100));
        const double start = thread_seconds();
        p.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), frames);
        const double seconds = thread_seconds() - start;
        benchmark::DoNotOptimize(left.data());
        state.SetIterationTime(seconds);
        calls.push_back(seconds);
    }
    // The machine is shared: the slowest calls include its interruptions.
    std::sort(calls.begin(), calls.end());
    auto percentile = [&](double p) {
        return calls.empty() ? 0.0 : calls[static_cast<std::size_t>(p * static_cast<double>(calls.size() - 1))] * 1e6;
    };
    state.counters["p99_us"] = percentile(0.99);
    state.counters["p999_us"] = percentile(0.999);
    state.counters["worst_us"] = percentile(1.0);
}
BENCHMARK(BM_BlockAfterStateLoad)
    ->ArgNames({"effects", "load"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(4000)   // each load builds four tables first, uncounted
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A sound that runs on every kind of delay line: the chorus, the reverb, the
// delay and two comb filters; the caller holds command_lock.
void use_every_line(Morvane::Plugin& p) {
    p.set_voice_mode(2);
    p.effects.chorus_on = p.effects.reverb_on = p.effects.delay_on = true;
    p.filters[0] = {true, 8};
    p.filters[1] = {true, 9};
    for (std::uint32_t k : {Morvane::key::ChorusOn, Morvane::key::ReverbOn, Morvane::key::DelayOn,
                            Morvane::key::Filter1Type, Morvane::key::Filter2Type})
        p.queue_key(k);
}

// The oversampling switch, on and off in turn, of an instance whose sound
// runs on every kind of line, with four notes playing. The time is the CPU
// time of the 480-frame process call that takes the switch, mean over
// switches, "worst_us" the slowest, "steady_us" the mean of the calls
// between switches; "edit_us" is the mean CPU time of the editor's call that
// makes the switch, on the editing thread, uncounted in the time.
void BM_OversamplingSwitch(benchmark::State& state) {
    Instance i;
    Morvane::Plugin& p = *i.plugin;
    {
        std::lock_guard lock(p.command_lock());
        use_every_line(p);
    }
    constexpr std::uint32_t frames = 480;
    std::vector<float> left(frames), right(frames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    auto block = [&] {
        p.clear_events();
        for (std::uint8_t n = 0; n < 4; ++n) p.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + 7 * n), 100));
        p.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), frames);
    };
    block();
    double edits = 0.0, worst = 0.0, steady = 0.0;
    for (auto _ : state) {
        const double edit_start = thread_seconds();
        {
            std::lock_guard lock(p.command_lock());
            p.set_oversampling(!p.oversampling);
        }
        edits += thread_seconds() - edit_start;
        const double start = thread_seconds();
        block();
        const double seconds = thread_seconds() - start;
        benchmark::DoNotOptimize(left.data());
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        const double steady_start = thread_seconds();
        for (int b = 0; b < 4; ++b) block();   // the lines given back are freed by the next edit
        steady += (thread_seconds() - steady_start) / 4.0;
    }
    state.counters["edit_us"] = edits / static_cast<double>(state.iterations()) * 1e6;
    state.counters["steady_us"] = steady / static_cast<double>(state.iterations()) * 1e6;
    state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(BM_OversamplingSwitch)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A host state load (the full form) into a fresh instance that switches on
// every kind of line for the first time, with oversampling off (x1, a 48 kHz
// engine) or on (x2, 96 kHz): the time is the loading thread's CPU time for
// the load, "block_us" the CPU time of the 480-frame process call after it.
void BM_StateLoadSwitchingEveryLineOn(benchmark::State& state) {
    qor::StateMap sound;
    {
        Instance maker;
        Morvane::Plugin& m = *maker.plugin;
        std::lock_guard lock(m.command_lock());
        use_every_line(m);
        m.oversampling = state.range(0) == 2;
        m.collect_state(sound, false);
    }
    constexpr std::uint32_t frames = 480;
    std::vector<float> left(frames), right(frames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    double blocks = 0.0;
    for (auto _ : state) {
        Instance i;
        Morvane::Plugin& p = *i.plugin;
        const double start = thread_seconds();
        p.apply_state(sound, false);
        state.SetIterationTime(thread_seconds() - start);
        const double block_start = thread_seconds();
        p.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), frames);
        blocks += thread_seconds() - block_start;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["block_us"] = blocks / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_StateLoadSwitchingEveryLineOn)
    ->ArgName("x")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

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
