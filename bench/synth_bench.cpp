// The engine's cost per 16-frame block, set up through the plug-in exactly as
// a host would hear it. "x_realtime" is audio seconds rendered per CPU second
// at a 48 kHz host rate.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <mutex>

#include "core/plugin.h"
#include "framework/null_host.h"

namespace {

struct Setup {
    int voices = 8;
    bool heavy = false;        // unison 7 on both oscillators, both filters "MO Lowpass 4" in series
    bool oversampling = false; // the engine at twice the host rate
};

class PlayingPlugin {
public:
    explicit PlayingPlugin(const Setup& s) {
        plugin->push_all_settings();
        {
            std::lock_guard lock(plugin->command_lock());
            plugin->set_voice_mode(2);
            plugin->set_oversampling(s.oversampling);
            if (s.heavy) {
                plugin->set_unison_voices(7);
                plugin->set_osc_unison(0, true);
                plugin->set_osc_unison(1, true);
                plugin->set_osc_switch(1, true);
                plugin->filters[0] = {true, 1};
                plugin->filters[1] = {true, 1};
                plugin->filter_routing = 0;
                for (std::uint32_t k : {Morvane::key::Filter1Type, Morvane::key::Filter2Type,
                                        Morvane::key::FilterRouting})
                    plugin->queue_key(k);
            }
        }
        plugin->set_sample_rate(48000.0);
        plugin->reset();
        std::array<float, 64> left{}, right{};
        std::array<float*, 2> channels{left.data(), right.data()};
        qor::AudioBus<float> bus{false, channels.data(), 2};
        plugin->process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), 64);   // applies the settings
        for (int v = 0; v < s.voices; ++v) plugin->synth.note_on(static_cast<std::uint8_t>(48 + 3 * v), 100);
        engine_blocks = s.oversampling ? 2 : 1;
    }

    void block() {
        plugin->synth.begin_block(16 * engine_blocks, 120.0f, 0.0f);
        for (int b = 0; b < engine_blocks; ++b) plugin->synth.render_block(out.data());
        benchmark::DoNotOptimize(out.data());
    }

private:
    qor::NullHost host;
    std::unique_ptr<Morvane::Plugin> plugin = std::make_unique<Morvane::Plugin>(host);
    std::array<float, 32> out{};
    int engine_blocks = 1;
};

void run(benchmark::State& state, const Setup& s) {
    PlayingPlugin p(s);
    for (int i = 0; i < 100; ++i) p.block();   // past the attack
    for (auto _ : state) p.block();
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0 / 48000.0, benchmark::Counter::kIsRate);
}

void BM_InitialSoundOneVoice(benchmark::State& state) { run(state, {1, false, false}); }
void BM_InitialSoundEightVoices(benchmark::State& state) { run(state, {8, false, false}); }
void BM_HeavyEightVoices(benchmark::State& state) { run(state, {8, true, false}); }
void BM_HeavyEightVoicesOversampled(benchmark::State& state) { run(state, {8, true, true}); }
BENCHMARK(BM_InitialSoundOneVoice);
BENCHMARK(BM_InitialSoundEightVoices);
BENCHMARK(BM_HeavyEightVoices);
BENCHMARK(BM_HeavyEightVoicesOversampled);

} // namespace
