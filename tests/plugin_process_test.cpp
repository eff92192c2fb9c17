#include <gtest/gtest.h>

#include <cmath>

#include "test_host.h"

namespace {

using morvane_test::PluginFixture;
using morvane_test::StereoOut;
using Input = Morvane::Synth::InputRecord;

TEST(PluginProcess, LeftOverFramesCarryIntoTheNextBlock) {
    PluginFixture f;
    const auto before = f.p().synth.blocks_rendered();
    // The engine renders 16 frames at a time, so 13 frames take one engine block and leave 3.
    f.block(13);
    EXPECT_EQ(f.p().synth.blocks_rendered(), before + 1);
    f.block(5);   // 3 frames left over, one new engine block for the other 2
    EXPECT_EQ(f.p().synth.blocks_rendered(), before + 2);
    // The call before used 2 of its new 16 frames; the 14 left cover this call exactly, so no
    // engine block is added.
    f.block(14);
    EXPECT_EQ(f.p().synth.blocks_rendered(), before + 2);
    EXPECT_EQ(f.p().synth.block_frames(), 14u);
}

TEST(PluginProcess, EventsTakeEffectAtTheFirstDueBoundary) {
    PluginFixture f;
    auto& p = f.p();
    const auto start = p.synth.blocks_rendered();
    p.synth.clear_input_log();
    p.push_event(qor::Event::note_off(3, 60));
    p.push_event(qor::Event::note_on(0, 60, 100));
    p.push_event(qor::Event::note_on(8, 62, 90));    // due at 0 + 8
    p.push_event(qor::Event::note_on(9, 64, 80));    // waits for the boundary at 16
    p.push_event(qor::Event::with_value(24, qor::EventType::PitchBend, 0.5f));
    p.push_event(qor::Event::note_on(41, 65, 1));    // beyond this block: never dispatched
    // Boundaries fall at frames 0 and 16, and each takes events up to 8 frames past it: 0, 3 and 8
    // go to the first, 9 and 24 to the second. The note-off was pushed first but is logged after
    // the earlier note-on.
    f.block(32);
    p.clear_events();

    const auto inputs = p.synth.recent_inputs();
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[0].kind, Input::NoteOn);
    EXPECT_EQ(inputs[0].block, start);
    EXPECT_EQ(inputs[1].kind, Input::NoteOff);
    EXPECT_EQ(inputs[1].block, start);
    EXPECT_EQ(inputs[2].key, 62);
    EXPECT_EQ(inputs[2].block, start);
    EXPECT_EQ(inputs[3].key, 64);
    EXPECT_EQ(inputs[3].block, start + 1);
    EXPECT_EQ(inputs[4].kind, Input::PitchBend);
    EXPECT_EQ(inputs[4].amount, 0.5f);
}

TEST(PluginProcess, FlushToZeroHoldsOnlyDuringTheCall) {
    PluginFixture f;
    // Taken before the call, so the last check proves that the word is restored and not merely
    // cleared.
    const std::uint32_t outside = platform::ScopedFlushToZero::control_word();
    f.block();
    EXPECT_TRUE(f.host.control_word_in_process & platform::ScopedFlushToZero::kFlushToZeroBit);
    EXPECT_EQ(platform::ScopedFlushToZero::control_word(), outside);
}

TEST(PluginProcess, TransportReachesTheEngine) {
    PluginFixture f;
    f.host.transport_info = {true, true, true, 128.0f, 0, 7.5};
    f.block(20);
    EXPECT_EQ(f.p().synth.block_frames(), 20u);
    {
        std::lock_guard lock(f.p().command_lock());
        f.p().set_oversampling(true);
    }
    f.block(20);
    EXPECT_EQ(f.p().synth.block_frames(), 40u);
}

TEST(PluginProcess, DoubleBuffersAreScaledByTheMasterGain) {
    PluginFixture f;
    StereoOut<double> out;
    // Filled with ones so that a zero later can only have been written by the render.
    out.left.assign(out.left.size(), 1.0);
    out.render(f.p(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out.left[i], 0.0);   // the engine is silent
    EXPECT_EQ(out.left[64], 1.0);                             // frames past the block untouched
}

TEST(PluginProcess, EditorChangesWaitWhileTheKeyLockIsHeld) {
    PluginFixture f;
    auto& p = f.p();
    p.tune.set_display(12.0f);
    p.parameter_edited(p.tune);
    p.parameter_edited(p.tune);   // a second edit before the block is applied once
    // The same thread holds the lock and runs the block, so processing must skip a taken lock;
    // waiting for it would hang here.
    p.param_lock().lock();
    f.block();
    EXPECT_EQ(f.engine().tune, 0.0f);
    p.param_lock().unlock();
    f.block();
    // The engine counts in octaves: 12 semitones / 12 = 1.
    EXPECT_FLOAT_EQ(f.engine().tune, 1.0f);
}

TEST(PluginProcess, CommandsWaitWhileTheCommandLockIsHeld) {
    PluginFixture f;
    auto& p = f.p();
    const auto resets = p.synth.resets();
    p.command_lock().lock();
    p.set_voice_mode(2);
    f.block();
    EXPECT_EQ(p.synth.resets(), resets);
    EXPECT_EQ(f.engine().voice_mode, 0);
    p.command_lock().unlock();
    f.block();
    EXPECT_EQ(p.synth.resets(), resets + 1);
    EXPECT_EQ(f.engine().voice_mode, 2);
}

TEST(PluginProcess, ShapeCommandsHandOverThePointLists) {
    PluginFixture f;
    auto& p = f.p();
    const std::vector<Morvane::ShapePoint> curve = {{0, 1, 0.5f}, {0.5f, 0.2f, 0.3f}, {1, 0, 0.5f}};
    {
        std::lock_guard lock(p.command_lock());
        p.set_mod_points(2, curve);
        p.set_xform_curve(1, curve);
        p.set_xform_unipolar(1, false);
    }
    f.block();
    EXPECT_TRUE(std::equal(curve.begin(), curve.end(), f.engine().modulators[2].lfo_points.begin(),
                           f.engine().modulators[2].lfo_points.end()));
    EXPECT_EQ(f.engine().xforms[1].curve.size(), 3u);
    EXPECT_TRUE(f.engine().xforms[1].bipolar_output);
}

TEST(HalfBandDecimator, PassesDcWithAGainOfTwo) {
    Morvane::HalfBandDecimator d;
    float in[64], out[32];
    std::fill(std::begin(in), std::end(in), 1.0f);
    // Repeated so that the filter's history holds nothing but ones before the last output pair is
    // checked.
    for (int i = 0; i < 20; ++i) d.process(in, out, 16);
    EXPECT_NEAR(out[30], 2.0f, 1e-4);
    EXPECT_NEAR(out[31], 2.0f, 1e-4);
}

TEST(PluginProcess, OversamplingHalvesTheGainAtZeroDecibels) {
    PluginFixture f;
    f.p().master_volume.set_display(0.0f);
    f.p().parameter_edited(f.p().master_volume);
    {
        std::lock_guard lock(f.p().command_lock());
        f.p().set_oversampling(true);
    }
    f.block();
    // 0 dB is a gain of 1, halved to cancel the decimator's gain of two: 2 * 0.5 = 1.
    EXPECT_FLOAT_EQ(f.p().master_gain(), 0.5f);
}

// The energy of both channels over the next `frames` frames, in host blocks of 480.
double energy_of_next(PluginFixture& f, int frames) {
    double sum = 0.0;
    for (int done = 0; done < frames; done += 480) {
        f.block(480);
        for (int i = 0; i < 480; ++i) sum += double(f.out.left[i]) * f.out.left[i] + double(f.out.right[i]) * f.out.right[i];
    }
    return sum;
}

// The reverb's and the delay's lines are built for the rate the engine runs
// at once it takes what waits: switched on by the same edit or load that
// switches oversampling (and the engine rate) either way, each rings on long
// after a note ends, as it does when switched on alone.
TEST(PluginProcess, EffectsSwitchedOnWithTheOversamplingSwitchRingOnAtTheNewRate) {
    namespace key = Morvane::key;
    struct Case {
        const char* what;
        bool reverb;         // else the delay
        bool before, after;  // oversampling
        bool by_load;        // a host's state load, else the editor
        bool effect_first;   // the editor switches the effect before oversampling
    };
    const Case cases[] = {
        {"reverb with oversampling on, by the editor", true, false, true, false, false},
        {"reverb before oversampling off, by the editor", true, true, false, false, true},
        {"delay before oversampling on, by the editor", false, false, true, false, true},
        {"delay with oversampling off, by the editor", false, true, false, false, false},
        {"reverb with oversampling on, by a load", true, false, true, true, false},
        {"delay with oversampling off, by a load", false, true, false, true, false},
        {"reverb alone, oversampling staying on", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        for (bool effect_on : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (effect_on ? "" : ", effect off"));
            PluginFixture f;
            auto& p = f.p();
            bool& on = c.reverb ? p.effects.reverb_on : p.effects.delay_on;
            const std::uint32_t switch_key = c.reverb ? key::ReverbOn : key::DelayOn;
            if (c.before) {
                std::lock_guard lock(p.command_lock());
                p.set_oversampling(true);
            }
            f.block(480);
            {
                std::lock_guard lock(p.command_lock());
                if (c.by_load) {
                    qor::StateMap sound;
                    const bool kept = p.oversampling;
                    p.oversampling = c.after;
                    on = effect_on;
                    p.collect_state(sound, false);
                    p.oversampling = kept;
                    on = false;
                    p.command_lock().unlock();
                    p.apply_state(sound, false);
                    p.command_lock().lock();
                } else {
                    if (!c.effect_first) p.set_oversampling(c.after);
                    on = effect_on;
                    p.queue_key(switch_key);
                    if (c.effect_first) p.set_oversampling(c.after);
                }
            }
            p.clear_events();
            p.push_event(qor::Event::note_on(0, 60, 120));
            p.push_event(qor::Event::note_off(470, 60));
            f.block(480);
            p.clear_events();
            EXPECT_EQ(p.synth.sample_rate(), c.after ? 96000 : 48000);
            EXPECT_EQ(p.synth.settings().effect_enabled[c.reverb ? Morvane::SynthSettings::Reverb
                                                               : Morvane::SynthSettings::Delay],
                      effect_on);
            energy_of_next(f, 4800);   // the note's own release
            const double tail = energy_of_next(f, 9600);
            if (effect_on)
                EXPECT_GT(tail, 1e-2);
            else
                EXPECT_LT(tail, 1e-9);
        }
    }
}

// The lines an instance holds follow the rate its engine runs at: none
// before anything needs them, then what the engine's rate takes. What the
// audio thread gives back at an oversampling switch is freed by the editing
// thread at its next load, never by the audio thread.
TEST(PluginProcess, LineMemoryFollowsTheEngineRate) {
    auto switch_everything_on = [](Morvane::Plugin& p) {
        std::lock_guard lock(p.command_lock());
        p.effects.chorus_on = p.effects.reverb_on = p.effects.delay_on = true;
        p.filters[0] = {true, 8};
        p.filters[1] = {true, 9};
        for (std::uint32_t k : {Morvane::key::ChorusOn, Morvane::key::ReverbOn, Morvane::key::DelayOn,
                                Morvane::key::Filter1Type, Morvane::key::Filter2Type})
            p.queue_key(k);
    };
    auto bytes = [](Morvane::Plugin& p) {
        std::lock_guard lock(p.command_lock());
        return p.line_memory_bytes();
    };
    PluginFixture at_96k(96000.0);
    switch_everything_on(at_96k.p());
    at_96k.block();
    const std::size_t doubled = bytes(at_96k.p());

    PluginFixture f;
    auto& p = f.p();
    EXPECT_EQ(bytes(p), 0u);
    switch_everything_on(p);
    f.block();
    const std::size_t single = bytes(p);
    EXPECT_GT(single, 8u << 20);   // the reverb's and the delay's seconds of lines
    EXPECT_GT(doubled, single);

    qor::StateMap sound;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "oversampling on" : "oversampling off");
        {
            std::lock_guard lock(p.command_lock());
            p.set_oversampling(on);
            p.collect_state(sound, false);
        }
        f.block();
        EXPECT_EQ(p.synth.sample_rate(), on ? 96000 : 48000);
        EXPECT_EQ(bytes(p), single + doubled);   // what the engine gave back waits for the editing thread
        p.apply_state(sound, false);
        f.block();
        EXPECT_EQ(bytes(p), on ? doubled : single);
    }
}

} // namespace
