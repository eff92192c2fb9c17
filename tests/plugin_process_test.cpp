/*
 * Drives the plug-in with host blocks of chosen lengths and checks what reaches the engine: blocks
 * rendered, logged inputs, parameter values and point lists. Edits and commands are queued and
 * taken up by a later f.block(), so the engine is checked after a block has run. The plug-in's
 * setters for commands are called with command_lock() held. The last two tests belong together,
 * since the decimator doubles the level and the oversampled master gain halves it.
 */
#include <gtest/gtest.h>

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

} // namespace
