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

// Measures the synth engine alone, block by block, after a complete plug-in has been configured
// for one of several loads. A Setup picks the load; PlayingPlugin turns it into plug-in settings,
// runs one process call so that they take effect, then starts the notes. From there run() bypasses
// the plug-in's process and drives its synth directly, first untimed and then in the measured
// loop. The benchmarks fill Setup by position, so reordering its fields would silently change what
// they measure.
struct Setup {
    int voices = 8;
    bool heavy = false;        // unison 7 on both oscillators, both filters "MO Lowpass 4" in series
    bool oversampling = false; // the engine at twice the host rate
    bool modulated = false;    // all four modulators and Xforms, each routed to three destinations
    bool effects = false;      // all six effects on (chorus with two voices, ping-pong delay)
};

// ADSR, MSEG, per-voice LFO and XLFO; Xforms of velocity, two modulators and
// the note; every unit reaches three destinations.
void add_modulation(Morvane::Plugin& p) {
    using Morvane::ModDestination;
    auto& m = p.modulators;
    // Gives the four modulators types 0 to 3. The shape data below is set only for the modulators
    // whose type uses it.
    for (int i = 0; i < 4; ++i) m[i].type = i;
    m[1].mseg_points = {{0.0f, 0.0f, 0.5f}, {0.3f, 1.0f, 0.3f}, {1.0f, 0.5f, 0.7f}, {60.0f, 0.2f, 0.5f}};
    m[2].lfo_shape = 1;
    // Makes this LFO run per voice, so its work grows with the number of notes held.
    m[2].global = false;
    m[3].xlfo_points = {{0.3f, 1.0f, 0.5f}, {0.6f, 0.2f, 0.8f}, {1.0f, 0.0f, 0.5f}};
    const std::uint8_t xform_sources[] = {8, 1, 2, 9};
    for (int x = 0; x < 4; ++x) {
        p.xforms[x].source = xform_sources[x];
        p.xforms[x].curve = {{0.0f, 0.0f, 0.5f}, {0.4f, 0.7f, 0.3f}, {1.0f, 1.0f, 0.5f}};
    }
    const ModDestination targets[8][3] = {
        {ModDestination::Filter1Cutoff, ModDestination::Osc2Amp, ModDestination::ReverbMix},
        {ModDestination::OscPitch, ModDestination::Filter2Cutoff, ModDestination::Mod3Rate},
        {ModDestination::VoicePan, ModDestination::Filter1Reso, ModDestination::Mod1Amp},
        {ModDestination::Osc1XMod, ModDestination::FilterBalance, ModDestination::ChorusMix},
        {ModDestination::Osc1Amp, ModDestination::Filter2Reso, ModDestination::Tune},
        {ModDestination::OscPhase, ModDestination::FilterOffset, ModDestination::DelayMix},
        {ModDestination::Osc2XMod, ModDestination::Mod2Amp, ModDestination::EqGain1},
        {ModDestination::ModXform1Amp, ModDestination::Mod4Rate, ModDestination::PhaserFreq}};
    // The matrix is indexed by destination and lists the sources that feed it. Units 0 to 3 are
    // the modulators and 4 to 7 the Xforms, so unit 4 is appended to Osc1Amp, Filter2Reso and
    // Tune. The 24 destinations all differ, so each of those lists gains one entry.
    for (int unit = 0; unit < 8; ++unit)
        for (ModDestination d : targets[unit])
            p.matrix[static_cast<int>(d)].push_back({static_cast<std::uint8_t>(unit), 0, 10.0f});
}

class PlayingPlugin {
public:
    explicit PlayingPlugin(const Setup& s) {
        // Writes plug-in fields without queueing any keys, so it has to come before
        // push_all_settings, which passes them on.
        if (s.modulated) add_modulation(*plugin);
        plugin->push_all_settings();
        {
            // Held for all the setting changes and queued keys below, and released at the closing
            // brace, before the sample rate, reset and process calls.
            std::lock_guard lock(plugin->command_lock());
            plugin->set_voice_mode(2);
            plugin->set_oversampling(s.oversampling);
            if (s.effects) {
                auto& fx = plugin->effects;
                fx.distortion_on = fx.phaser_on = fx.chorus_on = fx.reverb_on = fx.delay_on = fx.eq_on = true;
                fx.chorus_two_voices = true;
                fx.delay_mode = 2;
                fx.eq_shape = {1, 1};
                // These fields were assigned after push_all_settings, so each needs its key
                // queued; a field added above without its key here would not be announced to the
                // engine.
                for (std::uint32_t k : {Morvane::key::DistortOn, Morvane::key::PhaserOn, Morvane::key::ChorusOn,
                                        Morvane::key::ReverbOn, Morvane::key::DelayOn, Morvane::key::EqOn,
                                        Morvane::key::ChorusTwoVoices, Morvane::key::DelayMode,
                                        Morvane::key::Eq1Shape, Morvane::key::Eq2Shape})
                    plugin->queue_key(k);
            }
            if (s.heavy) {
                plugin->set_unison_voices(7);
                plugin->set_osc_unison(0, true);
                plugin->set_osc_unison(1, true);
                plugin->set_osc_switch(1, true);
                // Filters and routing are plain assignments too, hence their three keys below,
                // while the unison and oscillator changes go through setters.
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
        // Starts the notes only after the settings are in force. Keys are three semitones apart,
        // so eight voices hold 48, 51 and so on up to 69, with no key repeated.
        for (int v = 0; v < s.voices; ++v) plugin->synth.note_on(static_cast<std::uint8_t>(48 + 3 * v), 100);
        // At twice the host rate, 16 host frames take two engine blocks of 16.
        engine_blocks = s.oversampling ? 2 : 1;
    }

    void block() {
        // The announced length must match the renders that follow: 16 frames and one render
        // normally, 32 frames and two renders when oversampling.
        plugin->synth.begin_block(16 * engine_blocks, 120.0f, 0.0f);
        for (int b = 0; b < engine_blocks; ++b) plugin->synth.render_block(out.data());
        benchmark::DoNotOptimize(out.data());
    }

private:
    // Declared before the plug-in, which is constructed with it, so that it is built first and
    // destroyed last.
    qor::NullHost host;
    std::unique_ptr<Morvane::Plugin> plugin = std::make_unique<Morvane::Plugin>(host);
    std::array<float, 32> out{};
    int engine_blocks = 1;
};

void run(benchmark::State& state, const Setup& s) {
    PlayingPlugin p(s);
    // A hundred blocks are 1600 host frames, about 33 ms of sound.
    for (int i = 0; i < 100; ++i) p.block();   // past the attack
    for (auto _ : state) p.block();
    // Each iteration counts as 16 host frames, oversampled or not. A block that takes 10
    // microseconds gives 16 / 48000 / 0.00001, about 33 times real time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0 / 48000.0, benchmark::Counter::kIsRate);
}

void BM_InitialSoundOneVoice(benchmark::State& state) { run(state, {1, false, false}); }
void BM_InitialSoundEightVoices(benchmark::State& state) { run(state, {8, false, false}); }
void BM_HeavyEightVoices(benchmark::State& state) { run(state, {8, true, false}); }
void BM_HeavyEightVoicesOversampled(benchmark::State& state) { run(state, {8, true, true}); }
void BM_ModulatedEightVoices(benchmark::State& state) { run(state, {8, false, false, true}); }
void BM_ModulatedHeavyEightVoices(benchmark::State& state) { run(state, {8, true, false, true}); }
void BM_InitialSoundEightVoicesAllEffects(benchmark::State& state) { run(state, {8, false, false, false, true}); }
void BM_HeavyEightVoicesAllEffects(benchmark::State& state) { run(state, {8, true, false, false, true}); }
void BM_HeavyEightVoicesOversampledAllEffects(benchmark::State& state) { run(state, {8, true, true, false, true}); }
BENCHMARK(BM_InitialSoundOneVoice);
BENCHMARK(BM_InitialSoundEightVoices);
BENCHMARK(BM_HeavyEightVoices);
BENCHMARK(BM_HeavyEightVoicesOversampled);
BENCHMARK(BM_ModulatedEightVoices);
BENCHMARK(BM_ModulatedHeavyEightVoices);
BENCHMARK(BM_InitialSoundEightVoicesAllEffects);
BENCHMARK(BM_HeavyEightVoicesAllEffects);
BENCHMARK(BM_HeavyEightVoicesOversampledAllEffects);

} // namespace
