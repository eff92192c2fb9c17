/*
 * Times building a wavetable from one sawtooth cycle, and reading such a table through the
 * oscillator. Both benchmarks prepare the FFT before the first build. The rebuild overwrites a
 * single table again and again, while the read benchmark builds its table once outside the timed
 * loop and reaches it through a slot that the oscillator state points to.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/oscillators/oscillator.h"
#include "engine/oscillators/real_fft.h"
#include "engine/oscillators/wavetable.h"

namespace {

using namespace Morvane;

std::vector<float> sawtooth_cycle() {
    std::vector<float> samples(kTableSize);
    // Falls from 1 at the first sample through 0 at the middle and stops one step short of -1, so
    // the jump lies at the wrap.
    for (int i = 0; i < kTableSize; ++i) samples[i] = 1.0f - 2.0f * static_cast<float>(i) / kTableSize;
    return samples;
}

// One slot rebuild: forward transform, 19 band-limited inverse transforms and
// 22 running integrals, as the editing thread does when a waveform changes.
void BM_WavetableRebuild(benchmark::State& state) {
    prepare_wavetable_fft();
    auto slot = std::make_unique<Wavetable>();
    const std::vector<float> samples = sawtooth_cycle();
    const bool integrate = state.range(0) != 0;
    for (auto _ : state) {
        build_wavetable(*slot, samples.data(), integrate);
        benchmark::DoNotOptimize(slot->levels[0][0]);
        // The line above names only one element; this makes the compiler treat the writes to the
        // rest of the table as observed too.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WavetableRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One read_plain call: 16 frames x 4 lanes at four different pitches.
void BM_ReadPlain(benchmark::State& state) {
    prepare_wavetable_fft();
    auto table = std::make_unique<Wavetable>();
    const std::vector<float> samples = sawtooth_cycle();
    build_wavetable(*table, samples.data(), false);
    WavetableSlot slot;
    // A raw pointer: the unique_ptr above keeps ownership and must outlive the reads.
    slot.table = table.get();
    OscState s;
    s.slot = &slot;
    const F4 pitch(-8.0f, -6.5f, -5.2f, -3.9f);
    F4 out[kSubBlockFrames];
    for (auto _ : state) {
        read_plain(s, pitch, F4(0.0f), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kSubBlockFrames * 4);
}
BENCHMARK(BM_ReadPlain);

} // namespace
