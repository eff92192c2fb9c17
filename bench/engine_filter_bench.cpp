// One filter slot processing one 16-frame stereo block of four lanes, per
// type, at a 1 kHz cutoff moving slightly every block and half resonance.
// The block is refilled from noise each time; "Pass-through" measures that
// refill alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/filters/filter_slot.h"
#include "engine/filters/filter_type.h"

namespace {

using Morvane::F4;

Morvane::StereoBlock4 noise_block() {
    Morvane::StereoBlock4 block;
    std::uint32_t state = 1;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    for (int n = 0; n < Morvane::kSubBlockFrames; ++n) {
        block.left[n] = F4(next(), next(), next(), next());
        block.right[n] = F4(next(), next(), next(), next());
    }
    return block;
}

void filter_block(benchmark::State& state, int type) {
    constexpr float kRate = 48000.0f;
    const F4 g[2] = {F4(3.14159265f * 1000.0f / kRate), F4(3.14159265f * 1010.0f / kRate)};
    Morvane::FilterSlot slot;
    slot.set_type(type, kRate, g[0]);
    const Morvane::StereoBlock4 input = noise_block();
    Morvane::StereoBlock4 block;
    int flip = 0;
    for (auto _ : state) {
        block = input;
        slot.process(block, g[flip ^= 1], F4(0.5f));
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations());
}

const bool kRegistered = [] {
    for (int type = 0; type < Morvane::kFilterTypeCount; ++type) {
        const std::string name = std::string("FilterSlot/") + Morvane::kFilterTypeNames[static_cast<std::size_t>(type)];
        benchmark::RegisterBenchmark(name.c_str(), [type](benchmark::State& s) { filter_block(s, type); });
    }
    benchmark::RegisterBenchmark("FilterSlot/Pass-through",
                                 [](benchmark::State& s) { filter_block(s, Morvane::kFilterPassThrough); });
    return true;
}();

} // namespace
