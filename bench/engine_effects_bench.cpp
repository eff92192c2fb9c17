// Each effect, and the whole chain, on one 16-frame stereo block of noise.
// "x_realtime" is audio seconds per CPU second at a 48 kHz host rate; at the
// 96 kHz engine rate of 2x oversampling a host block is two engine blocks.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/effects/chorus.h"
#include "engine/effects/delay.h"
#include "engine/effects/distortion.h"
#include "engine/effects/equalizer.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/effects/phaser.h"
#include "engine/effects/reverb.h"
#include "engine/voices/voice_shared.h"
#include "engine/units.h"

namespace {

using Morvane::ModDestination;
namespace units = Morvane::units;

// The engine's destination values at the plug-in's initial settings.
struct Values {
    // One entry per destination, indexed by the enum's integer value. The braces value-initialise
    // the entries, so a destination the constructor does not set keeps its initial value.
    std::array<Morvane::ModValue, Morvane::kModDestinationCount> v{};
    // Zero-filled and never written here, so each effect runs with its modulation sources at rest
    // and only the base values shape the sound.
    std::array<float, Morvane::kSourceArraySize> sources{};

    Values() {
        set(ModDestination::DistortGain, 4.0f);
        set(ModDestination::PhaserFreq, units::log2_hz_to_cutoff(std::log2(800.0f)));
        set(ModDestination::ChorusRate, 0.0f);
        set(ModDestination::ChorusDepth, units::log2_ms_to_log2_seconds(1.0f));
        set(ModDestination::ChorusMix, 0.5f);
        set(ModDestination::ReverbTime, 1.0f);
        set(ModDestination::ReverbMix, 0.5f);
        set(ModDestination::DelayFeedback, 0.5f);
        set(ModDestination::DelayMix, 0.5f);
        set(ModDestination::EqFreq1, units::log2_hz_to_cutoff(std::log2(200.0f)));
        set(ModDestination::EqGain1, 1.0f);
        set(ModDestination::EqFreq2, units::log2_hz_to_cutoff(std::log2(4000.0f)));
        set(ModDestination::EqGain2, -1.0f);
    }
    // Writes the base alone; the entry's other fields stay as initialised.
    void set(ModDestination d, float base) { v[static_cast<int>(d)].base = base; }
};

// The effects all get a pointer into the values array when they are constructed, and later calls
// pass only the sources and the block. Members are constructed in declaration order, so the values
// must stay declared ahead of the effects. A copied chain would hand its effects the old chain's
// pointers, which is why the users build one on the heap and keep it in place.
struct Chain {
    explicit Chain(float rate) {
        distortion.set_sample_rate(rate);
        phaser.set_sample_rate(rate);
        chorus.set_sample_rate(rate);
        reverb.set_sample_rate(rate);
        delay.set_sample_rate(rate);
        equalizer.set_sample_rate(rate);
        phaser.set_feedback_pair(0.5, 1.5);
        chorus.set_voices(true);
        delay.set_mode(Morvane::Delay::PingPong113);
        equalizer.set_band_type(0, 2);
        equalizer.set_band_type(1, 2);
    }
    Values values;
    Morvane::Distortion distortion{values.v.data()};
    Morvane::Phaser phaser{values.v.data()};
    Morvane::Chorus chorus{values.v.data()};
    Morvane::Reverb reverb{values.v.data()};
    Morvane::Delay delay{values.v.data()};
    Morvane::Equalizer equalizer{values.v.data()};
};

// A linear congruential generator whose unsigned arithmetic wraps modulo 2^32. It starts from a
// fixed seed, so each benchmark gets the same sequence on every run.
struct Noise {
    std::uint32_t seed = 1;
    void fill(float* block) {
        // 32 floats are 16 frames of two channels; the caller's buffer must hold that many.
        for (int i = 0; i < 32; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and are scaled to the range from -0.5 up to, but
            // not including, 0.5. The first seed step gives 1015568748, whose top bits are
            // 3967065, and so a sample of about -0.264.
            block[i] = 0.5f * (static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f);
        }
    }
};

// One iteration is one host block of 16 frames at 48 kHz.
void report(benchmark::State& state) {
    // The rate flag divides the audio seconds by the measured time. 3000 iterations stand for one
    // second of audio, so if they take 0.01 s the counter shows 100.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0 / 48000.0, benchmark::Counter::kIsRate);
}

// Runs the effect that pick selects from a complete chain. The effect keeps its state from one
// iteration to the next, as in continuous playback.
template <class Pick> void run_one(benchmark::State& state, Pick pick) {
    auto chain = std::make_unique<Chain>(48000.0f);
    auto& effect = pick(*chain);
    Noise noise;
    float block[32];
    for (auto _ : state) {
        // The effect is given this buffer to work on, so it is refilled each time to keep the
        // input level steady. The refill is inside the timed loop and is part of the result.
        noise.fill(block);
        benchmark::DoNotOptimize(effect.process(chain->values.sources.data(), block));
    }
    report(state);
}

// The explicit reference return type matters: a plain lambda would return the effect by value, and
// the non-const reference in run_one could not bind to that temporary.
void BM_Distortion(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.distortion; }); }
void BM_Phaser(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.phaser; }); }
void BM_Chorus(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.chorus; }); }
void BM_Reverb(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.reverb; }); }
void BM_Delay(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.delay; }); }
void BM_Equalizer(benchmark::State& s) { run_one(s, [](Chain& c) -> auto& { return c.equalizer; }); }

// The full chain per host block of 16 frames at 48 kHz (one engine block)
// or at the 96 kHz engine rate (two engine blocks).
void BM_FullChain(benchmark::State& state) {
    // Integer division: 48000 gives one block and 96000 two. An argument below 48000 would give
    // none, and the loop would time nothing.
    const int blocks = static_cast<int>(state.range(0)) / 48000;
    auto chain = std::make_unique<Chain>(static_cast<float>(state.range(0)));
    const float* sources = chain->values.sources.data();
    Noise noise;
    float block[32];
    for (auto _ : state) {
        // The effects run one after another on the same buffer. Two 16-frame blocks at 96 kHz last
        // as long as one at 48 kHz, so the audio time per iteration that report assumes holds for
        // both arguments.
        for (int b = 0; b < blocks; ++b) {
            noise.fill(block);
            chain->distortion.process(sources, block);
            chain->phaser.process(sources, block);
            chain->chorus.process(sources, block);
            chain->reverb.process(sources, block);
            chain->delay.process(sources, block);
            benchmark::DoNotOptimize(chain->equalizer.process(sources, block));
        }
    }
    report(state);
}

BENCHMARK(BM_Distortion);
BENCHMARK(BM_Phaser);
BENCHMARK(BM_Chorus);
BENCHMARK(BM_Reverb);
BENCHMARK(BM_Delay);
BENCHMARK(BM_Equalizer);
BENCHMARK(BM_FullChain)->Arg(48000)->Arg(96000);

} // namespace
