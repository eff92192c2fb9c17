// Counts the heap allocations and releases of the thread that runs the audio
// path (other threads, such as the preset library's file thread, may
// allocate freely).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocation_counter.h"
#include "clap_event_lists.h"
#include "editor/editor.h"
#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "framework/vst3/vst3_plugin.h"
#include "test_host.h"
#include "tools/hosts/clap_host.h"
#include "tools/hosts/render_player.h"
#include "tools/hosts/vst3_host.h"
#include "tools/player/live_engine.h"

using allocation_counter::allocations;
using allocation_counter::counting;
using allocation_counter::refusals;
using allocation_counter::refusing;
using allocation_counter::releases;

namespace {

// A thousand blocks with this thread's allocations counted.
template <class OneBlock>
void expect_blocks_allocate_nothing(OneBlock one_block) {
    // The counters are global and keep the totals of earlier tests, so they start again here.
    allocations = releases = 0;
    // Counting covers all of one_block, so whatever the caller's lambda does on this thread,
    // building events included, must not allocate either. It stops before the expectations, whose
    // failure messages need the heap.
    counting = true;
    for (int i = 0; i < 1000; ++i) one_block(i);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
}

// Loads every voice, then runs blocks of changing length with notes, wheel moves and edits, once
// at each engine rate. Each pass makes a new fixture, so the second one inherits nothing from the
// first.
TEST(AudioAllocation, ProcessNeverAllocatesInSteadyState) {
    for (bool oversampling : {false, true}) {
        SCOPED_TRACE(oversampling);
        morvane_test::PluginFixture f;
        auto& p = f.p();
        {
            // The braces end this lock before the first block is rendered.
            std::lock_guard lock(p.command_lock());
            p.set_oversampling(oversampling);
            // Every voice sounding with the heaviest oscillator and filter load.
            p.set_voice_mode(2);
            p.set_unison_voices(7);
            p.set_osc_unison(0, true);
            p.set_osc_unison(1, true);
            p.set_osc_switch(1, true);
            p.filters[0] = {true, 1};
            p.filters[1] = {true, 8};   // "Comb+"
            // The filters were written straight into their fields, without a setter, so their keys
            // are queued by hand to carry the change to the engine.
            p.queue_key(Morvane::key::Filter1Type);
            p.queue_key(Morvane::key::Filter2Type);
        }
        f.host.transport_info = {true, true, true, 120.0f, 0, 0.0};
        auto one_block = [&](int i) {
            p.clear_events();
            // The strike in block i uses key 40 + i % 40 and the release below uses the key struck
            // 20 blocks before: block 0 strikes 40 and block 20 releases 40 + 40 % 40 = 40. About
            // twenty notes are therefore held at once.
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(i % 7), static_cast<std::uint8_t>(40 + i % 40), 100));
            p.push_event(qor::Event::with_value(5, qor::EventType::ModWheel, 0.5f));
            p.push_event(qor::Event::note_off(11, static_cast<std::uint8_t>(40 + (i + 20) % 40)));
            // Editor edits and automation between blocks go through the pending sets.
            p.tune.set_display(static_cast<float>(i % 24));
            p.parameter_edited(p.tune);
            p.apply(Morvane::key::Filter1Cutoff);
            // Lengths run from 1 to 600 in a scattered order: block 0 has 1 frame, block 1 has 38,
            // block 17 has 30. In the shortest blocks the events due at 5 and 11 lie past the end.
            f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        };
        // During these twenty blocks the releases name keys 60 to 79, none of which has been
        // struck yet, so nothing is let go and the held notes pile up.
        for (int i = 0; i < 20; ++i) one_block(i);   // warm-up
        // Guards against an empty pass: idle voices would allocate nothing and prove nothing, so
        // every voice must be sounding before the counted blocks start.
        int sounding = 0;
        for (int v = 0; v < Morvane::Synth::kPolyVoices; ++v) sounding += p.synth.lane_sounding(v);
        EXPECT_EQ(sounding, Morvane::Synth::kPolyVoices);

        expect_blocks_allocate_nothing(one_block);
    }
}

// Every modulator type, all four Xforms and a full matrix, with matrix lists,
// drawn shapes and modulator settings changing while notes play.
TEST(AudioAllocation, ModulationChangesNeverAllocateOnTheAudioPath) {
    using Morvane::ModSlot;
    morvane_test::PluginFixture f;
    auto& p = f.p();
    // Both shapes have four points, and the second has two that share the first value 0.5.
    // Swapping them between blocks changes the contents but not the length.
    const std::vector<Morvane::ShapePoint> shapes[2] = {
        {{0.0f, 0.0f, 0.5f}, {0.05f, 1.0f, 0.3f}, {0.2f, 0.4f, 0.8f}, {0.5f, 0.0f, 0.5f}},
        {{0.2f, 1.0f, 0.7f}, {0.5f, 0.1f, 0.5f}, {0.5f, 0.6f, 0.5f}, {1.0f, 0.3f, 0.2f}}};
    // Sources step through 0 to 16 and wrap, so i = 10 gives 10 to 16 and then 0, 1, 2. The
    // amounts repeat 0, 10, 20, which puts entries of no amount among the others.
    auto entries = [](int i) {
        std::vector<Morvane::MatrixEntry> list;
        for (int e = 0; e < 10; ++e)   // more than a destination keeps
            list.push_back({static_cast<std::uint8_t>((i + e) % 17), 0, static_cast<float>(e % 3) * 10.0f});
        return list;
    };
    {
        std::lock_guard lock(p.command_lock());
        p.set_voice_mode(2);
        // Modulator m gets type m, so the four types run side by side. Only the last is global,
        // and the rate modes come out as 3, 4, 5, 3.
        for (int m = 0; m < 4; ++m) {
            p.modulators[m].type = m;
            p.modulators[m].global = m == 3;
            p.modulators[m].rate_mode = 3 + m % 3;
            p.queue_key(Morvane::key::ModType + m);
            p.queue_key(Morvane::key::LfoGlobal + m);
            p.queue_key(Morvane::key::LfoRateMode + m);
        }
        for (int x = 0; x < 4; ++x) {
            p.xforms[x].source = static_cast<std::uint8_t>(x == 0 ? 8 : x - 1);
            p.queue_key(Morvane::key::XformSource + x);
            p.set_xform_curve(x, shapes[x % 2]);
        }
        // Each destination starts its list one source further on than the one before, so the
        // matrix is full before the first block.
        for (int d = 0; d < Morvane::kModDestinationCount; ++d) {
            p.matrix[d] = entries(d);
            p.apply_matrix_destination(d);
        }
    }
    f.host.transport_info = {true, true, true, 128.0f, 0, 0.0};
    auto one_block = [&](int i) {
        // The editor's side: its own allocations are not the audio thread's.
        {
            // The vectors built and replaced in this scope use the heap freely because counting is
            // off. If an old one were handed over and freed during the block, it would show up in
            // the releases.
            std::lock_guard lock(p.command_lock());
            p.set_mod_points(i % 4, shapes[i % 2]);
            p.set_mod_points_b((i + 1) % 4, shapes[(i + 1) % 2]);
            p.set_xform_curve(i % 4, shapes[i % 2]);
            p.set_lfo_start_phase(i % 4, (i % 5) * 0.25f);
            p.set_mod_unipolar(i % 4, i % 2 == 0);
            // One destination is rewritten in each block, in turn, so over the thousand blocks the
            // lists keep changing while the others stay in use.
            p.matrix[i % Morvane::kModDestinationCount] = entries(i);
            p.apply_matrix_destination(i % Morvane::kModDestinationCount);
            p.modulators[i % 4].lfo_shape = i % 6;
            p.queue_key(Morvane::key::LfoShape + i % 4);
            p.clear_events();
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(i % 7), static_cast<std::uint8_t>(40 + i % 40), 100));
            p.push_event(qor::Event::note_off(11, static_cast<std::uint8_t>(40 + (i + 20) % 40)));
        }
        // The position moves a tenth of a beat per block whatever its length. At 128 beats a
        // minute that is about 47 ms, longer than even a 600-frame block at 48 kHz, so the
        // modulators see the host jump ahead each time.
        f.host.transport_info.position_beats = i * 0.1;
        counting = true;
        f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        counting = false;
    };
    for (int i = 0; i < 20; ++i) one_block(i);   // warm-up
    // The warm-up blocks switch counting on as well, so their totals are thrown away here.
    allocations = releases = 0;
    for (int i = 0; i < 1000; ++i) one_block(i);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    // Shows that the modulation really was set up in the engine; with no items there the zero
    // counts above would mean little.
    EXPECT_EQ(p.synth.mono_voice().modulators.item_count(), 8);
}

// Every effect running while their switches, modes, sizes and colours change
// between blocks, the host tempo moves and the matrix modulates them.
TEST(AudioAllocation, EffectChangesNeverAllocateOnTheAudioPath) {
    using Morvane::ModDestination;
    namespace key = Morvane::key;
    morvane_test::PluginFixture f;
    auto& p = f.p();
    auto& fx = p.effects;
    {
        std::lock_guard lock(p.command_lock());
        p.set_voice_mode(2);
        // The switches are plain fields, so setting them is not enough: each key is queued in the
        // loop that follows.
        fx.distortion_on = fx.phaser_on = fx.chorus_on = fx.reverb_on = fx.delay_on = fx.eq_on = true;
        for (std::uint32_t k : {key::DistortOn, key::PhaserOn, key::ChorusOn, key::ReverbOn, key::DelayOn, key::EqOn})
            p.queue_key(k);
        // Two sources act on each of these destinations, so the effect settings move inside a
        // block as well as between blocks.
        for (ModDestination d : {ModDestination::ChorusDepth, ModDestination::ReverbTime, ModDestination::DelayFactor,
                                 ModDestination::DistortGain, ModDestination::EqFreq1, ModDestination::PhaserFreq}) {
            p.matrix[static_cast<int>(d)] = {{16, 0, 50.0f}, {9, 0, 30.0f}};
            p.apply_matrix_destination(static_cast<int>(d));
        }
    }
    std::uint32_t switches[] = {key::DistortOn, key::PhaserOn, key::ChorusOn, key::ReverbOn, key::DelayOn,
                                key::EqOn, key::EffectsOn};
    auto one_block = [&](int i) {
        {
            std::lock_guard lock(p.command_lock());
            // Everything is switched on before one flag is cleared, so just one is off at a time,
            // for fifty blocks. Block 25 clears the distortion, block 75 the phaser, and block 325
            // the switch for all effects; block 375 begins again.
            if (i % 50 == 25) {   // an effect (or all of them) off for a while
                fx.distortion_on = fx.phaser_on = fx.chorus_on = fx.reverb_on = fx.delay_on = fx.eq_on = true;
                p.effects_on = true;
                const int which = (i / 50) % 7;
                bool* flags[] = {&fx.distortion_on, &fx.phaser_on, &fx.chorus_on, &fx.reverb_on,
                                 &fx.delay_on, &fx.eq_on, &p.effects_on};
                *flags[which] = false;
                // All seven keys are queued, not only the one switched off, because the flag
                // cleared fifty blocks earlier has just come back on.
                for (std::uint32_t k : switches) p.queue_key(k);
            }
            // The divisors differ, so the settings change at different paces and meet in many
            // combinations: the distortion type changes in each block, the delay mode every third
            // and the reverb diffusion every eleventh.
            fx.distortion_type = i % 5;
            fx.delay_mode = (i / 3) % 5;
            fx.delay_time_base = (i / 7) % 4;
            fx.chorus_shape = (i / 2) % 2;
            fx.chorus_two_voices = (i / 5) % 2 == 0;
            fx.reverb_diffusion = (i / 11) % 2 == 0;
            fx.eq_shape = {i % 2, (i / 2) % 2};
            for (std::uint32_t k : {key::DistortType, key::DelayMode, key::DelayTimeBase, key::ChorusShape,
                                    key::ChorusTwoVoices, key::ReverbDiffusion, key::Eq1Shape, key::Eq2Shape})
                p.queue_key(k);
            if (i % 100 == 50) p.set_oversampling(!p.oversampling);   // the engine rate doubles or halves
            // The size runs from 20 to 180 and the delay factor below from 0.125 to 8, so the
            // lines are asked for both short and long delays while they hold sound.
            p.reverb_size.set_display(20.0f + static_cast<float>(i % 17) * 10.0f);
            p.parameter_edited(p.reverb_size);
            p.delay_factor.set_display(0.125f * static_cast<float>(1 + i % 64));
            p.parameter_edited(p.delay_factor);
            p.clear_events();
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(i % 7), static_cast<std::uint8_t>(40 + i % 40), 100));
            p.push_event(qor::Event::with_value(5, qor::EventType::ModWheel, static_cast<float>(i % 10) * 0.1f));
            p.push_event(qor::Event::note_off(11, static_cast<std::uint8_t>(40 + (i + 20) % 40)));
        }
        // Between 60 and 179 beats a minute, one step per block, with a fall back to 60 after 120
        // blocks.
        f.host.transport_info.tempo = 60.0f + static_cast<float>(i % 120);
        counting = true;
        f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        counting = false;
    };
    f.host.transport_info = {true, true, true, 120.0f, 0, 0.0};
    for (int i = 0; i < 20; ++i) one_block(i);   // warm-up
    allocations = releases = 0;
    for (int i = 0; i < 1000; ++i) one_block(i);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
}

// Host and preset state loads between blocks while notes play: four new waves
// (one of them noise), an "FM" oscillator, effects switched on and off. The
// loading thread builds and allocates what a load needs.
TEST(AudioAllocation, StateLoadsNeverAllocateOnTheAudioPath) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    qor::StateMap states[2];
    {
        std::lock_guard lock(p.command_lock());
        p.set_voice_mode(2);
        for (int v = 0; v < 2; ++v) {
            // The first state gets waveforms 2, 6, 10, 14 and the second 7, 11, 0, 4, so every
            // slot changes its wave at each load.
            for (int s = 0; s < 4; ++s) p.set_wave_waveform(s, (v * 5 + s * 4 + 2) % 15);
            p.set_xmod_mode(0, v == 0 ? 3 : 1);
            p.effects.reverb_on = p.effects.delay_on = p.effects.chorus_on = v == 0;
            p.effects.delay_mode = 2 * v;
            // The flag passed here must be given again to apply_state for the same state, as the
            // loop below does: state 0 with false, state 1 with true.
            p.collect_state(states[v], v == 1);   // a host's full form and a preset's compact one
        }
    }
    f.host.transport_info = {true, true, true, 120.0f, 0, 0.0};
    // Counted from the first load: it is the one that switches the effects on.
    allocations = releases = 0;
    for (int i = 0; i < 200; ++i) {
        // Loads fall on blocks 0, 4, 8 and so on, taking the two states in turn. Counting is off
        // during the load, so only what the following blocks do with it is measured.
        if (i % 4 == 0) p.apply_state(states[(i / 4) % 2], (i / 4) % 2 == 1);
        p.clear_events();
        // Three strikes and no release in each block, so new notes keep arriving while the waves
        // and effects underneath them are exchanged.
        for (int n = 0; n < 3; ++n)
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(n), static_cast<std::uint8_t>(48 + 4 * n + i % 12), 100));
        counting = true;
        f.block(480);
        counting = false;
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    // The last load is at block 196 and four blocks render after it, so the engine must by then
    // agree with the plug-in about the fourth slot.
    EXPECT_EQ(p.synth.settings().wave_slots[3].noise, p.wave_slots[3].source == Morvane::WaveSource::RandomTable);
}

// Host state loads between blocks that switch oversampling on and off, each
// with the effects that have lines and the comb filters switched on for the
// first time at one rate or the other: the loading thread prepares every
// line, the audio thread only takes them and frees none it gives back.
TEST(AudioAllocation, StateLoadsSwitchingOversamplingAndEffectLinesNeverAllocateOrFreeOnTheAudioPath) {
    struct Sound {
        const char* what;
        bool oversampling, chorus, reverb, delay;
        std::int32_t filter1, filter2;   // 8, 9: the combs
    };
    const Sound sounds[] = {
        {"oversampling on, the reverb on for the first time", true, false, true, false, 0, 5},
        {"oversampling off, the delay and the first comb on for the first time", false, false, true, true, 8, 5},
        {"oversampling on, the chorus and the second comb on for the first time", true, true, true, true, 8, 9},
        {"oversampling off, everything off", false, false, false, false, 0, 5},
        {"oversampling on, everything back on", true, true, true, true, 9, 8},
        {"oversampling staying on, the reverb off", true, true, false, true, 9, 8},
    };
    std::vector<qor::StateMap> states(std::size(sounds));
    {
        // The states come from a second plug-in, so the one under test has never had these effects
        // on, and their first switch-on happens through a load. The lock is declared after the
        // fixture and is therefore released before the fixture goes.
        morvane_test::PluginFixture maker;
        auto& m = maker.p();
        std::lock_guard lock(m.command_lock());
        m.set_voice_mode(2);
        for (std::size_t s = 0; s < std::size(sounds); ++s) {
            const Sound& sound = sounds[s];
            // The fields are written without queuing any key: this plug-in renders no block and
            // only has its state collected.
            m.oversampling = sound.oversampling;
            m.effects.chorus_on = sound.chorus;
            m.effects.reverb_on = sound.reverb;
            m.effects.delay_on = sound.delay;
            m.filters[0] = {true, sound.filter1};
            m.filters[1] = {true, sound.filter2};
            m.collect_state(states[s], false);   // a host's full form, which holds oversampling
        }
    }
    morvane_test::PluginFixture f;
    auto& p = f.p();
    f.host.transport_info = {true, true, true, 120.0f, 0, 0.0};
    long blocks_allocating = 0;
    const Sound* last = nullptr;
    // A load every 20 blocks makes 30 loads, five rounds through the six sounds. Later rounds
    // switch effects on again that have already run at one rate or the other.
    for (int i = 0; i < 600; ++i) {
        if (i % 20 == 0) {
            const std::size_t s = static_cast<std::size_t>(i / 20) % std::size(sounds);
            p.apply_state(states[s], false);
            last = &sounds[s];
        }
        p.clear_events();
        for (int n = 0; n < 3; ++n)
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(n), static_cast<std::uint8_t>(48 + 4 * n + i % 12), 100));
        // Reset for each block, so that a failure can name the block and the load before it.
        allocations = releases = 0;
        counting = true;
        f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        counting = false;
        // Every block that allocates or frees is counted, but only the first five are described,
        // which keeps the output short when all of them fail.
        if ((allocations.load() != 0 || releases.load() != 0) && ++blocks_allocating <= 5) {
            ADD_FAILURE() << "block " << i << " allocated " << allocations.load() << " and freed " << releases.load()
                          << " times after the load with " << last->what;
        }
    }
    EXPECT_EQ(blocks_allocating, 0);
    // The last load, at block 580, is number 29, and 29 % 6 = 5 picks the final sound:
    // oversampling on, so 96000, and filter 2 of type 8. This proves the loads took effect.
    EXPECT_EQ(p.synth.sample_rate(), last->oversampling ? 96000 : 48000);
    EXPECT_EQ(p.synth.settings().filters[1].type, last->filter2);
}

// The comb filters' delay lines are sized with the plug-in, for the doubled
// rate too: notes keep sounding through both comb types while filters switch
// into and out of them and oversampling switches on and off between blocks.
TEST(AudioAllocation, CombFilterAndOversamplingSwitchesNeverAllocateOnTheAudioPath) {
    // One step of the sequence. When filter is -1 the on and type fields are ignored.
    struct Switch {
        const char* what;
        int filter;   // -1: oversampling flips instead
        bool on;
        std::int32_t type;
    };
    // The order matters, because oversampling is flipped and not set: the texts saying on or off
    // hold only when the list is walked from the top. It has four flips, an even number, so each
    // round starts at the same rate as the first.
    const Switch switches[] = {
        {"oversampling on, both combs running", -1, false, 0},
        {"filter 1 out of Comb+ into MO Lowpass 4", 0, true, 1},
        {"oversampling off", -1, false, 0},
        {"filter 1 into Comb-", 0, true, 9},
        {"filter 2 off", 1, false, 9},
        {"oversampling on", -1, false, 0},
        {"filter 2 back into Comb- at the doubled rate", 1, true, 9},
        {"filter 1 from Comb- to Comb+", 0, true, 8},
        {"oversampling off", -1, false, 0},
        {"filter 2 from Comb- to Comb+", 1, true, 8},
    };
    morvane_test::PluginFixture f;
    auto& p = f.p();
    {
        std::lock_guard lock(p.command_lock());
        p.set_voice_mode(2);
        p.filters[0] = {true, 8};   // "Comb+"
        p.filters[1] = {true, 9};   // "Comb-"
        p.filter1_q.set_display(90.0f);
        p.parameter_edited(p.filter1_q);
        p.queue_key(Morvane::key::Filter1Type);
        p.queue_key(Morvane::key::Filter2Type);
    }
    long blocks_with_allocations = 0;
    const Switch* last = nullptr;
    auto one_block = [&](int i) {
        {
            std::lock_guard lock(p.command_lock());
            // A step is taken at blocks 2, 7, 12 and so on, which leaves five blocks to sound
            // after each. The whole list takes 50 blocks and is walked twenty times.
            if (i % 5 == 2) {
                last = &switches[(i / 5) % std::size(switches)];
                if (last->filter < 0) {
                    p.set_oversampling(!p.oversampling);
                } else {
                    p.filters[last->filter] = {last->on, last->type};
                    p.queue_key(last->filter == 0 ? Morvane::key::Filter1Type : Morvane::key::Filter2Type);
                }
            }
            p.clear_events();
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(i % 7), static_cast<std::uint8_t>(40 + i % 40), 100));
            p.push_event(qor::Event::note_off(11, static_cast<std::uint8_t>(40 + (i + 20) % 40)));
        }
        // There is no warm-up here: counting starts with the very first block, so even the first
        // use of a comb filter must find its line ready.
        allocations = 0;
        counting = true;
        f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        counting = false;
        if (allocations.load() != 0 && ++blocks_with_allocations <= 5) {
            ADD_FAILURE() << "block " << i << " allocated " << allocations.load() << " times after "
                          << (last ? last->what : "the set-up");
        }
    };
    for (int i = 0; i < 1000; ++i) one_block(i);
    EXPECT_EQ(blocks_with_allocations, 0);
    // The switches reached the engine.
    EXPECT_EQ(p.synth.settings().filters[0].type, 8);
    // The last step falls at block 997: 997 / 5 = 199, and 199 % 10 = 9 is the final entry, which
    // leaves filter 2 at type 8. Filter 1 was left at 8 two steps earlier.
    EXPECT_EQ(p.synth.settings().filters[1].type, 8);
}

// CLAP reads the feature list up to a null pointer, so this is an empty list and not a missing
// one.
const char* kFeatures[] = {nullptr};
constexpr clap_plugin_descriptor_t kDescriptor{{1, 1, 8}, "test.morvane3", "Morvane3", "", "", "", "", "", "", kFeatures};
using Entry = qor::clap::PluginEntry<qor::clap::PluginWithEditor<Morvane::Plugin>, &kDescriptor>;

TEST(AudioAllocation, ClapProcessNeverAllocatesInSteadyState) {
    morvane_tool::HostedPlugin hosted(Entry::factory, "allocation test");
    hosted.activate(48000, 512);
    // Sized once and only overwritten afterwards. The event list keeps pointers to the headers in
    // it, which growing the vector would leave dangling.
    std::vector<clap_event_midi_t> midi(3);
    clap_event_param_value_t value{{sizeof value, 2, 0, CLAP_EVENT_PARAM_VALUE, 0}, 121, nullptr, -1, -1, -1, -1, 0.0};
    ClapEventLists events;
    std::vector<const clap_event_header_t*>& list = events.headers;
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120.0;

    auto one_block = [&](int i) {
        list.clear();
        // Raw MIDI bytes: 0x90 strikes a key, 0xE0 bends the pitch with its coarse byte last, so
        // 64 is the centre, and 0x80 releases. Block i releases the key struck 15 blocks before:
        // 40 in block 0, let go in block 15.
        midi[0] = {{sizeof(clap_event_midi_t), 0, 0, CLAP_EVENT_MIDI, 0}, 0, {0x90, static_cast<std::uint8_t>(40 + i % 30), 100}};
        midi[1] = {{sizeof(clap_event_midi_t), 5, 0, CLAP_EVENT_MIDI, 0}, 0, {0xE0, 0, static_cast<std::uint8_t>(i % 128)}};
        midi[2] = {{sizeof(clap_event_midi_t), 9, 0, CLAP_EVENT_MIDI, 0}, 0, {0x80, static_cast<std::uint8_t>(40 + (i + 15) % 30), 0}};
        value.value = i % 24;
        for (auto& m : midi) list.push_back(&m.header);
        list.push_back(&value.header);
        // Lengths run from 1 to 512 and never pass the 512 frames the plug-in was activated with.
        const clap_process_t block{i, static_cast<std::uint32_t>(1 + (i * 41) % 512), &transport, nullptr, &output, 0, 1, &events.in, &events.out};
        hosted.process(block);
    };
    // Also warms up the test's own list: clearing it keeps its storage, so filling it with four
    // pointers does not allocate in the counted blocks, where it would be blamed on the plug-in.
    for (int i = 0; i < 20; ++i) one_block(i);
    expect_blocks_allocate_nothing(one_block);
}

// The standalone player's audio callback: MIDI from the inputs' queues,
// placed in the block and played through the CLAP road.
TEST(AudioAllocation, LivePlayerBlocksNeverAllocate) {
    morvane_tool::HostedPlugin hosted(Entry::factory, "allocation test");
    const std::unique_ptr<morvane_tool::RenderPlayer> player = morvane_tool::clap_player_of(hosted);
    player->start(48000, 256);
    morvane_tool::LiveEngine engine(*player, 48000, 256, 120.0);
    std::vector<float> left(1024), right(1024);
    std::int64_t now = 1'000'000'000;
    auto one_block = [&](int i) {
        const auto key = static_cast<std::uint8_t>(40 + i % 30);
        // Times are in nanoseconds, here 3, 2 and 1 ms before now. The strikes rotate through
        // three inputs while the bends and releases share another, so the engine has to gather one
        // block from several queues.
        engine.input(static_cast<std::size_t>(i % 3)).push({now - 3'000'000, {0x90, key, 100}});
        engine.input(7).push({now - 2'000'000, {0xE0, 0, static_cast<std::uint8_t>(i % 128)}});
        engine.input(7).push({now - 1'000'000, {0x80, static_cast<std::uint8_t>(40 + (i + 15) % 30), 0}});
        // The engine is set up for 256 frames, so a block of 1024 is four times what it may pass
        // on at once. Every fifth block is that long.
        const auto frames = static_cast<std::uint32_t>(i % 5 == 0 ? 1024 : 256);   // longer blocks go in parts
        engine.render(now, left.data(), right.data(), frames);
        // The clock moves by what was rendered: 256 frames are 5,333,333 ns. The LL constant makes
        // the product 64 bits wide; in 32 bits it would overflow.
        now += frames * 1'000'000'000LL / 48000;
    };
    for (int i = 0; i < 20; ++i) one_block(i);
    expect_blocks_allocate_nothing(one_block);
    // Three messages in each of the 20 warm-up and 1000 counted blocks, 3060 in all. None may be
    // lost or left waiting in a queue.
    EXPECT_EQ(engine.messages_played(), 3u * 1020u);
    EXPECT_FALSE(engine.plugin_failed());
}

// The VST3 road: note events, parameter and controller queues, and the
// controller values a host sets between blocks.
TEST(AudioAllocation, Vst3ProcessNeverAllocatesInSteadyState) {
    auto* plugin = new qor::vst3::PluginWithEditor<Morvane::Plugin>();
    // The processor and the controller are two faces of one object, so a value set through the
    // second can be waiting when the first renders.
    Steinberg::Vst::IAudioProcessor* processor = plugin;
    Steinberg::Vst::IEditController* controller = plugin;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), Steinberg::kResultOk);
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    Steinberg::Vst::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    // The host's lists, built before the blocks: their storage is the host's.
    std::vector<morvane_tool::EventList> events(8);
    std::vector<morvane_tool::ParameterChanges> changes(8);
    for (int k = 0; k < 8; ++k) {
        // The release comes first, at the same time as a strike of another key. Key 40, struck by
        // list 0, is let go by list 5, since (5 + 3) % 8 = 0. The keys from 60 up are never
        // released, only struck again every eight blocks.
        events[k].note_off(0, 0, static_cast<Steinberg::int16>(40 + (k + 3) % 8));
        events[k].note_on(0, 0, static_cast<Steinberg::int16>(40 + k), 0.8f);
        events[k].note_on(9, 0, static_cast<Steinberg::int16>(60 + k), 0.8f);
        changes[k].add(Morvane::key::Tune, 2, k / 8.0);
        // Dividing by 7 lets the eight lists cover the whole normalized range, from 0 in the first
        // to 1 in the last.
        changes[k].add(qor::vst3::kPitchWheelId, 7, k / 7.0);
        changes[k].add(qor::vst3::kModWheelId, 1, k / 7.0);
    }
    auto one_block = [&](int i) {
        // Set before counting starts, so this call may allocate; only the process call is held to
        // the rule.
        controller->setParamNormalized(qor::vst3::kChannelPressureId, (i % 5) * 0.25);   // the host's main thread
        Steinberg::Vst::ProcessData data;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 1 + (i * 41) % 512;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events[i % 8];
        data.inputParameterChanges = &changes[i % 8];
        counting = true;
        processor->process(data);
        counting = false;
    };
    for (int i = 0; i < 20; ++i) one_block(i);
    allocations = 0;
    for (int i = 0; i < 1000; ++i) one_block(i);
    EXPECT_EQ(allocations.load(), 0);
    plugin->release();
}

// An allocation that fails on the audio thread (here the event queue growing
// for a block with far more events than it keeps room for) fails that block
// only: the adapter answers the host the standard's way, both locks are free
// again, so the editor's next edit does not wait for ever, and the next block
// renders.
TEST(AudioAllocation, AFailedAllocationFailsOneBlockAndLeavesTheLocksFree) {
    constexpr int kFlood = 5000;
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    // Tries the locks instead of waiting for them, so one that another thread could not get is
    // reported as a failure and does not hang the test.
    auto expect_locks_free = [](Morvane::Plugin& core) {
        EXPECT_TRUE(core.command_lock().try_lock());
        core.command_lock().unlock();
        EXPECT_TRUE(core.param_lock().try_lock());
        core.param_lock().unlock();
    };
    {
        SCOPED_TRACE("CLAP");
        morvane_tool::HostedPlugin hosted(Entry::factory, "allocation test");
        hosted.activate(48000, 64);
        Morvane::Plugin& core =
            static_cast<qor::clap::Plugin<Morvane::Plugin>*>(hosted.plugin().plugin_data)->core;
        std::vector<clap_event_note_t> notes(kFlood);
        for (int i = 0; i < kFlood; ++i) {
            notes[static_cast<std::size_t>(i)] = {{sizeof(clap_event_note_t), static_cast<std::uint32_t>(i % 64),
                                                   CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0},
                                                  -1, 0, 0, static_cast<std::int16_t>(i % 128), 0.5};
        }
        const clap_input_events_t flood{
            &notes, [](const clap_input_events_t* l) {
                return static_cast<std::uint32_t>(static_cast<const std::vector<clap_event_note_t>*>(l->ctx)->size());
            },
            [](const clap_input_events_t* l, std::uint32_t i) {
                return &(*static_cast<const std::vector<clap_event_note_t>*>(l->ctx))[i].header;
            }};
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        const clap_process_t block{0, 64, nullptr, nullptr, &output, 0, 1, nullptr, nullptr};
        clap_process_t flooded = block;
        flooded.in_events = &flood;
        // An ordinary block must succeed first. It gets first-block work out of the way, so that
        // the flood is what differs when the next call fails.
        ASSERT_EQ(hosted.process(block), CLAP_PROCESS_CONTINUE);
        refusals = 0;
        refusing = true;
        const clap_process_status failed = hosted.process(flooded);
        // Switched off before anything is checked, because the test library needs the heap for its
        // own messages.
        refusing = false;
        // Without a refused allocation the error below would have some other cause, and the test
        // would prove nothing about running out of memory.
        ASSERT_GT(refusals.load(), 0);
        EXPECT_EQ(failed, CLAP_PROCESS_ERROR);
        expect_locks_free(core);
        // The same empty block as at the start, now with memory available again: the failure must
        // not stick to the plug-in.
        EXPECT_EQ(hosted.process(block), CLAP_PROCESS_CONTINUE);
    }
    {
        SCOPED_TRACE("VST3");
        auto* plugin = new qor::vst3::PluginWithEditor<Morvane::Plugin>();
        Steinberg::Vst::IAudioProcessor* processor = plugin;
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 64, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), Steinberg::kResultOk);
        Steinberg::Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        Steinberg::Vst::ProcessData data;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 64;
        data.numOutputs = 1;
        data.outputs = &bus;
        ASSERT_EQ(processor->process(data), Steinberg::kResultOk);
        morvane_tool::EventList flood;
        for (int i = 0; i < kFlood; ++i)
            flood.note_on(i % 64, 0, static_cast<Steinberg::int16>(i % 128), 0.5f);
        data.inputEvents = &flood;
        refusals = 0;
        refusing = true;
        const Steinberg::tresult failed = processor->process(data);
        refusing = false;
        // Takes the flood out again, since the same data is used for the last block, which has to
        // be an ordinary one.
        data.inputEvents = nullptr;
        ASSERT_GT(refusals.load(), 0);
        EXPECT_EQ(failed, Steinberg::kInternalError);
        expect_locks_free(plugin->core);
        EXPECT_EQ(processor->process(data), Steinberg::kResultOk);
        plugin->release();
    }
}

} // namespace
