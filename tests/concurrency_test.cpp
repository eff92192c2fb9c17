// The editor thread and a state load race the audio thread, and two
// instances render on two audio threads. Built with -fsanitize=thread this
// proves the locking and that instances share no engine state; without it,
// it still checks that nothing deadlocks, the audio thread keeps running and
// one instance does not change another's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "framework/vst3/vst3_plugin.h"
#include "test_host.h"
#include "tools/hosts/vst3_host.h"

namespace {

TEST(Concurrency, EditorAndStateLoadsRaceTheAudioThread) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    const qor::StateMap init = p.init_state;
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        morvane_test::StereoOut<float> out;
        int i = 0;
        while (!done.load()) {
            p.clear_events();
            p.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + i % 24), 90));
            p.push_event(qor::Event::note_off(9, static_cast<std::uint8_t>(48 + (i + 12) % 24)));
            p.filter1_cutoff.set_display(200.0f + static_cast<float>(i % 1000));   // host automation
            p.apply(Morvane::key::Filter1Cutoff);
            out.render(p, static_cast<std::uint32_t>(1 + (i * 53) % 512));
            ++i;
            blocks.fetch_add(1);
        }
    });

    const std::vector<Morvane::ShapePoint> points = {{0, 0, 0.5f}, {0.4f, 1, 0.3f}, {1, 0, 0.5f}};
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard lock(p.command_lock());
            p.set_wave_waveform(i % 4, i % 16);
            p.set_wave_points((i + 1) % 4, points);
            p.set_xmod_mode(i % 2, i % 4);
            // Effects switched on get their lines on this thread.
            p.effects.reverb_on = i % 3 == 0;
            p.effects.delay_on = i % 5 == 0;
            p.queue_key(Morvane::key::ReverbOn);
            p.queue_key(Morvane::key::DelayOn);
            p.set_mod_points_b(i % 4, points);
            p.set_xform_curve(i % 4, points);
            p.set_mod_unipolar(i % 4, i % 2 == 0);
            p.set_unison_voices(1 + i % 7);
            p.set_osc_unison(i % 2, i % 3 == 0);
            p.set_phaser_polarity(i % 2 == 1);
            p.matrix[i % 41] = {{static_cast<std::uint8_t>(i % 17), 0, 10.0f}};
            p.apply_matrix_destination(i % 41);
            if (i % 50 == 0) p.set_oversampling(i % 100 == 0);
            p.tune.set_display(static_cast<float>(i % 24));
        }
        p.parameter_edited(p.tune);
        if (i % 10 == 0) p.apply_state(init, true);
        if (i % 25 == 0) {
            std::lock_guard lock(p.command_lock());
            qor::StateMap saved;
            p.collect_state(saved, true);
        }
    }
    while (blocks.load() < 100) std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GE(blocks.load(), 100);
}

// Two instances, each with an editing and an audio thread, draw the same
// waves into the slot their wave editor edits: the tables they share, give
// back and build again in memory they reuse race their audio threads. A
// table is rebuilt only once nobody else holds it, and its last reader's
// release is ordered before the rebuild: the thread sanitizer sees no race,
// and each ends playing the table of its own wave.
TEST(Concurrency, InstancesReusingSharedWaveTablesRaceTheirAudioThreads) {
    morvane_test::PluginFixture a, b;
    std::atomic<bool> done{false};
    auto play = [&](morvane_test::PluginFixture& f) {
        morvane_test::StereoOut<float> out;
        for (int i = 0; !done.load(); ++i) {
            f.p().clear_events();
            if (i % 8 == 0) f.p().push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + i % 24), 90));
            out.render(f.p(), 64);
        }
    };
    auto draw = [&](morvane_test::PluginFixture& f, int phase) {
        for (int i = 0; i < 200; ++i) {
            const float peak = 0.05f + 0.1f * static_cast<float>((i + phase) % 9);
            std::lock_guard lock(f.p().command_lock());
            f.p().set_wave_editing(i % 50 == 49 ? -1 : 0);
            f.p().set_wave_points(0, std::vector<Morvane::ShapePoint>{{0.0f, 0.0f, 0.5f}, {peak, 1.0f, 0.5f},
                                                                      {1.0f, 0.0f, 0.5f}});
        }
    };
    std::thread audio_a([&] { play(a); }), audio_b([&] { play(b); });
    std::thread editing_b([&] { draw(b, 4); });
    draw(a, 0);
    editing_b.join();
    done = true;
    audio_a.join();
    audio_b.join();
    for (auto* f : {&a, &b}) {
        f->block();
        auto expected = std::make_unique<Morvane::Wavetable>();
        Morvane::build_wavetable(*expected, f->p().wave_slots[0].table.data(), false);
        EXPECT_EQ(std::memcmp(expected.get(), f->table(0).table, sizeof(Morvane::Wavetable)), 0);
    }
}

// Host state loads that switch an effect's memory in (an effect on for the
// first time, the comb filters, the oversampling switch doubling or halving
// the engine rate) while the audio thread renders blocks whose automation
// keeps moving that effect's parameters. Each case starts from a fresh
// instance, so the first switch-on races too. The loading thread prepares
// the memory and the audio thread only takes it: under the thread sanitizer
// no access of either races the other's.
TEST(Concurrency, StateLoadsSwitchingEffectMemoryRaceTheAudioThread) {
    namespace key = Morvane::key;
    using Sound = std::function<void(Morvane::Plugin&, bool on)>;
    struct Case {
        const char* what;
        Sound sound;                           // the loaded sound, with the effect on or off
        std::vector<std::uint32_t> automated;  // parameters the host automates all along
    };
    const std::vector<std::uint32_t> reverb = {key::ReverbSize, key::ReverbColor, key::ReverbTime, key::ReverbMix};
    const std::vector<std::uint32_t> delay = {key::DelayFactor, key::DelayColor, key::DelayFeedback, key::DelayMix};
    const std::vector<std::uint32_t> chorus = {key::ChorusRate, key::ChorusDepth, key::ChorusMix};
    auto everything = [](Morvane::Plugin& p, bool on) {
        auto& fx = p.effects;
        fx.distortion_on = fx.phaser_on = fx.chorus_on = fx.reverb_on = fx.delay_on = fx.eq_on = true;
        p.filters[0] = {true, 8};   // "Comb+"
        p.filters[1] = {true, 9};   // "Comb-"
        p.oversampling = on;
    };
    std::vector<std::uint32_t> all_automated = reverb;
    all_automated.insert(all_automated.end(), delay.begin(), delay.end());
    all_automated.insert(all_automated.end(), chorus.begin(), chorus.end());
    for (std::uint32_t k : {key::DistortDrive, key::DistortOutput, key::PhaserFreq, key::PhaserFeedback, key::EqFreq1,
                            key::EqGain1, key::EqQ2, key::Filter1Cutoff, key::Filter2Q})
        all_automated.push_back(k);
    const Case cases[] = {
        {"distortion", [](Morvane::Plugin& p, bool on) { p.effects.distortion_on = on; },
         {key::DistortDrive, key::DistortOutput}},
        {"phaser", [](Morvane::Plugin& p, bool on) { p.effects.phaser_on = on; }, {key::PhaserFreq, key::PhaserFeedback}},
        {"chorus", [](Morvane::Plugin& p, bool on) { p.effects.chorus_on = on; }, chorus},
        {"reverb", [](Morvane::Plugin& p, bool on) { p.effects.reverb_on = on; }, reverb},
        {"delay", [](Morvane::Plugin& p, bool on) { p.effects.delay_on = on; }, delay},
        {"EQ", [](Morvane::Plugin& p, bool on) { p.effects.eq_on = on; },
         {key::EqFreq1, key::EqQ1, key::EqGain1, key::EqFreq2, key::EqQ2, key::EqGain2}},
        {"comb filters", [](Morvane::Plugin& p, bool on) {
             p.filters[0] = {on, 8};
             p.filters[1] = {on, 9};
         }, {key::Filter1Cutoff, key::Filter1Q, key::Filter2Cutoff, key::Filter2Q}},
        {"oversampling with every effect and both combs", everything, all_automated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        morvane_test::PluginFixture f;
        auto& p = f.p();
        qor::StateMap sounds[2];
        for (int on = 0; on < 2; ++on) {
            std::lock_guard lock(p.command_lock());
            c.sound(p, on == 1);
            p.collect_state(sounds[on], false);   // a host's full form, which holds oversampling
        }
        p.apply_state(sounds[0], false);
        f.block(64);

        std::atomic<bool> done{false};
        std::atomic<long> blocks{0};
        std::thread audio([&] {
            morvane_test::StereoOut<float> out;
            for (int i = 0; !done.load(); ++i) {
                p.clear_events();
                if (i % 8 == 0) p.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + i % 24), 100));
                for (std::size_t a = 0; a < c.automated.size(); ++a) {
                    qor::Parameter& q = *p.parameter_by_key(c.automated[a]);
                    q.set_normalized(static_cast<float>((i + 3 * static_cast<int>(a)) % 11) * 0.1f);
                    p.apply(q.id);
                }
                out.render(p, static_cast<std::uint32_t>(1 + (i * 53) % 512));
                blocks.fetch_add(1);
            }
        });
        // Each load is followed by blocks that render what it switched in;
        // the last switches it on.
        bool rendering = true;
        for (int load = 0; load < 9 && rendering; ++load) {
            p.apply_state(sounds[(load + 1) % 2], false);
            const long wanted = blocks.load() + 20;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (blocks.load() < wanted && (rendering = std::chrono::steady_clock::now() < give_up))
                std::this_thread::yield();
        }
        done = true;
        audio.join();
        ASSERT_TRUE(rendering) << "the audio thread stopped rendering blocks";
        const Morvane::SynthSettings& engine = p.synth.settings();
        using SE = Morvane::SynthSettings;
        EXPECT_EQ(engine.effect_enabled[SE::Distortion], p.effects.distortion_on);
        EXPECT_EQ(engine.effect_enabled[SE::Phaser], p.effects.phaser_on);
        EXPECT_EQ(engine.effect_enabled[SE::Chorus], p.effects.chorus_on);
        EXPECT_EQ(engine.effect_enabled[SE::Reverb], p.effects.reverb_on);
        EXPECT_EQ(engine.effect_enabled[SE::Delay], p.effects.delay_on);
        EXPECT_EQ(engine.effect_enabled[SE::Eq], p.effects.eq_on);
        EXPECT_EQ(engine.filters[1].type, p.filters[1].on ? p.filters[1].type : 255);
        EXPECT_EQ(p.synth.sample_rate(), p.oversampling ? 96000 : 48000);
    }
}

// Poly notes of a sound that draws at every chance: noise on two waveforms,
// random LFOs (one per voice, one engine-wide) on the cutoff and level, the
// "Random" source on the pan, and each note's random detune.
void use_random_sound(Morvane::Plugin& p) {
    using Morvane::ModDestination;
    using Morvane::ModSlot;
    namespace key = Morvane::key;
    std::lock_guard lock(p.command_lock());
    p.set_voice_mode(2);
    p.set_wave_waveform(0, 14);   // "Noise"
    p.set_osc_switch(1, true);
    p.set_wave_waveform(3, 14);
    for (int m = 1; m < 3; ++m) {
        p.modulators[m].type = 2;                        // LFO
        p.modulators[m].lfo_shape = m == 1 ? 4 : 5;      // random steps, random glide
        p.modulators[m].global = m == 2;
        for (std::uint32_t k : {key::ModType, key::LfoShape, key::LfoGlobal}) p.queue_key(k + m);
    }
    p.filters[0] = {true, 1};
    p.queue_key(key::Filter1Type);
    auto route = [&](ModDestination d, ModSlot source, float amount) {
        p.matrix[static_cast<int>(d)] = {{static_cast<std::uint8_t>(source), 0, amount}};
        p.apply_matrix_destination(static_cast<int>(d));
    };
    route(ModDestination::Filter1Cutoff, ModSlot::Mod2, 24.0f);
    route(ModDestination::Osc1Amp, ModSlot::Mod3, 40.0f);
    route(ModDestination::VoicePan, ModSlot::Random, 50.0f);
    p.filter1_cutoff.set_display(3000.0f);
    p.parameter_edited(p.filter1_cutoff);
}

// One host block of overlapping notes.
void play_block(morvane_test::PluginFixture& f, int i) {
    f.p().clear_events();
    if (i % 6 == 0) f.p().push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(40 + (i * 7) % 40), 100));
    if (i % 6 == 3) f.p().push_event(qor::Event::note_off(9, static_cast<std::uint8_t>(40 + ((i + 27) * 7) % 40)));
    f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
}

// A fresh instance's output; between_blocks runs after each block.
template <class BetweenBlocks>
std::vector<float> render_fresh_instance(BetweenBlocks between_blocks) {
    morvane_test::PluginFixture f;
    use_random_sound(f.p());
    std::vector<float> out;
    for (int i = 0; i < 150; ++i) {
        play_block(f, i);
        const std::size_t frames = 1 + (static_cast<std::size_t>(i) * 37) % 600;
        out.insert(out.end(), f.out.left.begin(), f.out.left.begin() + static_cast<std::ptrdiff_t>(frames));
        out.insert(out.end(), f.out.right.begin(), f.out.right.begin() + static_cast<std::ptrdiff_t>(frames));
        between_blocks();
    }
    return out;
}

// Every instance draws its detunes, random values and noise from its own
// stream: an instance sounds exactly the same alone and while a second one
// plays notes on another audio thread, drawing all the while.
TEST(Concurrency, AnInstanceSoundsTheSameBesideABusyInstanceOnAnotherThread) {
    const std::vector<float> alone = render_fresh_instance([] {});
    float peak = 0.0f;
    for (float x : alone) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.05f);

    // Progress is read relaxed, so the two threads share no ordering that
    // would hide a race on the engines' state from the thread sanitizer.
    std::atomic<bool> done{false};
    std::atomic<long> busy_blocks{0};
    std::thread busy([&] {
        morvane_test::PluginFixture f;
        use_random_sound(f.p());
        for (int i = 0; !done.load(std::memory_order_relaxed); ++i) {
            play_block(f, i);
            busy_blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (busy_blocks.load(std::memory_order_relaxed) < 10) std::this_thread::yield();
    long seen = busy_blocks.load(std::memory_order_relaxed);
    // The busy instance renders at least one block between any two of ours.
    const std::vector<float> beside = render_fresh_instance([&] {
        while (busy_blocks.load(std::memory_order_relaxed) == seen) std::this_thread::yield();
        seen = busy_blocks.load(std::memory_order_relaxed);
    });
    done = true;
    busy.join();

    ASSERT_EQ(beside.size(), alone.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) differing += beside[i] != alone[i];
    EXPECT_EQ(differing, 0u);
}

// A VST3 host's main thread sets parameters and the controller parameters,
// saves and loads both states while its audio thread processes blocks that
// deliver the same controllers: the hand-over takes no lock either waits on.
TEST(Concurrency, Vst3ControllerAndStateCallsRaceTheAudioThread) {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    auto* plugin = new qor::vst3::PluginWithEditor<Morvane::Plugin>();
    IAudioProcessor* processor = plugin;
    IEditController* controller = plugin;
    IComponent* component = plugin;
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    morvane_tool::MemoryStream initial;
    ASSERT_EQ(component->getState(&initial), kResultOk);
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        float* channels[2] = {left.data(), right.data()};
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        int i = 0;
        while (!done.load()) {
            morvane_tool::EventList events;
            events.note_on(0, 0, static_cast<int16>(48 + i % 24), 0.7f);
            morvane_tool::ParameterChanges changes;
            changes.add(qor::vst3::kModWheelId, 3, (i % 10) * 0.1);
            changes.add(qor::vst3::kPitchWheelId, 5, (i % 7) / 6.0);
            ProcessData data;
            data.symbolicSampleSize = kSample32;
            data.numSamples = 1 + (i * 53) % 512;
            data.numOutputs = 1;
            data.outputs = &bus;
            data.inputEvents = &events;
            data.inputParameterChanges = &changes;
            EXPECT_EQ(processor->process(data), kResultOk);
            ++i;
            blocks.fetch_add(1);
        }
    });

    for (int i = 0; i < 300; ++i) {
        controller->setParamNormalized(qor::vst3::kPitchWheelId, (i % 5) * 0.25);
        controller->setParamNormalized(qor::vst3::kChannelPressureId, (i % 3) * 0.5);
        controller->setParamNormalized(Morvane::key::MasterVolume, (i % 4) * 0.25);
        EXPECT_GE(controller->getParamNormalized(qor::vst3::kModWheelId), 0.0);
        if (i % 25 == 0) {
            morvane_tool::MemoryStream saved;
            EXPECT_EQ(component->getState(&saved), kResultOk);
            morvane_tool::MemoryStream load(initial.bytes());
            EXPECT_EQ(component->setState(&load), kResultOk);
            morvane_tool::MemoryStream controller_state;
            EXPECT_EQ(controller->getState(&controller_state), kResultOk);
            morvane_tool::MemoryStream back(controller_state.bytes());
            EXPECT_EQ(controller->setState(&back), kResultOk);
        }
    }
    while (blocks.load() < 100) std::this_thread::yield();
    done = true;
    audio.join();
    plugin->release();
}

} // namespace
