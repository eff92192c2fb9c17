// The standalone player's audio callback against the plain CLAP road it
// feeds: what taking MIDI from the inputs' queues and placing it costs per
// block, with the plug-in loaded as the player loads it.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "tools/hosts/render_player.h"
#include "tools/player/live_engine.h"

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr std::int64_t kBlockNs = kFrames * 1'000'000'000LL / 48000;

// A chord change every block: one note on, one off and a pitch-bend step.
std::array<std::array<std::uint8_t, 3>, 3> messages(std::int64_t i) {
    return {{{0x90, static_cast<std::uint8_t>(48 + i % 24), 100},
             {0x80, static_cast<std::uint8_t>(48 + (i + 12) % 24), 0},
             {0xE0, 0, static_cast<std::uint8_t>(i % 128)}}};
}

void BM_PlayerBlockThroughTheClapRoad(benchmark::State& state) {
    const auto player = morvane_tool::open_clap_player(MORVANE_PLUGIN_PATH);
    player->start(48000, kFrames);
    std::vector<float> left(kFrames), right(kFrames);
    std::vector<morvane_tool::PerformanceEvent> events(3);
    std::uint64_t start = 0;
    std::int64_t i = 0;
    for (auto _ : state) {
        const auto m = messages(i++);
        for (std::size_t k = 0; k < 3; ++k) {
            events[k].kind = morvane_tool::PerformanceEvent::Midi;
            events[k].frame = start + 40 * k;
            std::copy(m[k].begin(), m[k].end(), events[k].midi);
        }
        player->play(start, {}, events, left.data(), right.data(), kFrames);
        start += kFrames;
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_PlayerBlockThroughTheClapRoad);

void BM_PlayerBlockThroughTheLiveEngine(benchmark::State& state) {
    const auto player = morvane_tool::open_clap_player(MORVANE_PLUGIN_PATH);
    player->start(48000, kFrames);
    morvane_tool::LiveEngine engine(*player, 48000, kFrames, 120.0);
    std::vector<float> left(kFrames), right(kFrames);
    std::int64_t now = 1'000'000'000, i = 0;
    for (auto _ : state) {
        const auto m = messages(i++);
        for (std::size_t k = 0; k < 3; ++k)
            engine.input(k * 5).push({now - kBlockNs + static_cast<std::int64_t>(k) * 800'000, {m[k][0], m[k][1], m[k][2]}});
        engine.render(now, left.data(), right.data(), kFrames);
        now += kBlockNs;
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_PlayerBlockThroughTheLiveEngine);

} // namespace
