/*
 * Checks the effect chain twice: on its own with stub stages, then inside a running synth. The
 * stubs log their order in a shared string and count their releases, which shows the order of
 * processing, the hand-over of buffers and the lifetime of entries. The synth tests share a
 * fixture that plays a short note, gathers the left channel in one growing buffer and looks for
 * the echo in windows counted in frames. Those windows count from the last time the buffer was
 * cleared, so clearing, playing and rendering must happen in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/effect_chain.h"
#include "engine/synth.h"
#include "engine/oscillators/waveform_render.h"

namespace {

using Morvane::EffectChain;

// A processor that marks the block and hands back a buffer of its own.
struct Stage {
    char tag;
    std::string* trace;
    // Returned by address, so a test can tell which stage produced the final result.
    float own[32] = {};
    int releases = 0;

    // The result never goes back into the incoming block, so the chain has to pass on the returned
    // pointer for the next stage to see it.
    static float* process(void* self, const float*, float* block) {
        auto* s = static_cast<Stage*>(self);
        *s->trace += s->tag;
        // Appends one decimal digit, 1 for 'a', 2 for 'b': a 1 coming into 'b' leaves as 12, so a
        // swapped or skipped stage changes the number.
        s->own[0] = block[0] * 10.0f + static_cast<float>(s->tag - 'a' + 1);
        return s->own;
    }
    static void release(void* self) { ++static_cast<Stage*>(self)->releases; }
    // The entry points at this object, so the stage must stay in place and outlive any chain that
    // holds it.
    EffectChain::Entry entry() { return {this, nullptr, EffectChain::kSourceCount, &process, &release}; }
};

TEST(EffectChain, RunsEntriesInOrderEachOnThePreviousResult) {
    std::string trace;
    Stage a{'a', &trace}, b{'b', &trace}, c{'c', &trace};
    EffectChain chain;
    float block[32] = {};
    EXPECT_EQ(chain.process(block), block);   // empty: the block itself

    for (Stage* s : {&a, &b, &c}) ASSERT_TRUE(chain.append(s->entry()));
    const float* out = chain.process(block);
    EXPECT_EQ(trace, "abc");
    EXPECT_EQ(out, c.own);
    EXPECT_EQ(out[0], 123.0f);   // ((0·10 + 1)·10 + 2)·10 + 3
}

TEST(EffectChain, HoldsSixAndReleasesEachEntryOnce) {
    std::string trace;
    // Declared outside the inner scope so the release counts can still be read once the chain is
    // gone.
    Stage stages[7] = {{'a', &trace}, {'b', &trace}, {'c', &trace}, {'d', &trace},
                       {'e', &trace}, {'f', &trace}, {'g', &trace}};
    {
        EffectChain chain;
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(chain.append(stages[i].entry()));
        // A refused entry stays with the caller: its release count must still be 0 at the end.
        EXPECT_FALSE(chain.append(stages[6].entry()));
        EXPECT_EQ(chain.size(), 6u);
        chain.clear();
        EXPECT_EQ(chain.size(), 0u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stages[i].releases, 1);
        // Shows that a cleared chain accepts entries again; this stage reaches two releases, one
        // from clear and one from the destructor.
        ASSERT_TRUE(chain.append(stages[0].entry()));
    }   // the destructor releases what is left
    EXPECT_EQ(stages[0].releases, 2);
    EXPECT_EQ(stages[6].releases, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// The chain inside the engine.

namespace {

using Morvane::ModDestination;
using Morvane::ModSlot;
using Morvane::Synth;
using Effect = Synth::Effect;

// A sine voice with a gate envelope in poly mode, every effect set to a plain
// configuration: a 100 ms delay at full mix without feedback, so the echo
// of a short note is easy to find.
class EngineEffects : public ::testing::Test {
protected:
    void SetUp() override {
        synth = std::make_unique<Synth>();
        Morvane::WaveformSamples sine{};
        Morvane::render_waveform(Morvane::WaveSource::Harmonics, 1, {}, {1.0f}, sine);
        for (int s = 0; s < 4; ++s) synth->set_waveform(s, sine, false);
        synth->set_osc_enabled(0, true);
        synth->set_osc_level(0, 0.5f);
        for (int f = 0; f < 2; ++f) synth->set_filter_type(f, 255);
        synth->set_unison(1, 0.0f, 0.0f, 0);
        synth->set_envelope_sustain(0, 1.0f);
        synth->set_voice_mode(2);
        synth->set_delay_mix(1.0f);
        synth->set_delay_feedback(0.0f);
        synth->set_delay_color(800.0f);
        synth->reset();
    }

    // Renders frames (a whole number of blocks), appending the left channel.
    void render(int frames, float tempo = 120.0f) {
        // A count that is no multiple of the block size is rounded up to the next whole block.
        float out[2 * Synth::kBlockFrames];
        for (int f = 0; f < frames; f += Synth::kBlockFrames) {
            synth->begin_block(Synth::kBlockFrames, tempo, -1.0);
            synth->render_block(out);
            for (int n = 0; n < Synth::kBlockFrames; ++n) left.push_back(out[2 * n]);
        }
    }
    // A 10 ms note.
    void blip() {
        // The release is not rendered here; it sounds at the start of the next render call. 480
        // frames are 10 ms at 48 kHz but 5 ms at 96 kHz.
        synth->note_on(69, 127);
        render(480);
        synth->note_off(69);
    }
    float peak(std::size_t from, std::size_t to) const {
        // A window beyond the rendered frames yields 0, so render far enough before expecting
        // silence.
        float p = 0.0f;
        for (std::size_t i = from; i < std::min(to, left.size()); ++i) p = std::max(p, std::abs(left[i]));
        return p;
    }

    std::unique_ptr<Synth> synth;
    std::vector<float> left;
};

TEST_F(EngineEffects, ChainHoldsTheEnabledEffectsInTheFixedOrder) {
    const Effect order[] = {Effect::Distortion, Effect::Phaser, Effect::Chorus,
                            Effect::Reverb, Effect::Delay, Effect::Eq};
    // Switched on in reverse: the chain keeps its own order.
    for (int i = 5; i >= 0; --i) synth->set_effect_enabled(order[i], true);
    ASSERT_EQ(synth->effect_chain().size(), 6u);
    // Compares addresses: the chain must hold the synth's own processors.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(synth->effect_chain().entry(i).processor, synth->effect_processor(order[i]));
    EXPECT_EQ(synth->effect_chain().entry(0).sources, synth->global_sources());

    synth->set_effect_enabled(Effect::Phaser, false);
    synth->set_effect_enabled(Effect::Eq, false);
    ASSERT_EQ(synth->effect_chain().size(), 4u);
    // With the phaser gone the chorus moves up from index 2 to 1; no gap is left.
    EXPECT_EQ(synth->effect_chain().entry(1).processor, synth->effect_processor(Effect::Chorus));
    synth->set_effects_master(false);
    EXPECT_EQ(synth->effect_chain().size(), 0u);
    // The master switch empties the chain but keeps the single switches, so the same four return.
    synth->set_effects_master(true);
    EXPECT_EQ(synth->effect_chain().size(), 4u);
}

TEST_F(EngineEffects, EchoFollowsTempoAndSampleRate) {
    synth->set_delay_time_base(1);   // "1/8"
    synth->set_effect_enabled(Effect::Delay, true);
    blip();
    render(48000, 60.0f);   // "1/8" at 60 BPM: 0.5 s
    EXPECT_LT(peak(0, 20000), 1e-4f);   // full mix: no dry note
    // The 480-frame note returns 24000 frames after its start; the window's other 480 frames take
    // in its release.
    EXPECT_GT(peak(24000, 24000 + 960), 0.2f);

    synth->set_delay_time_base(0);   // "100ms"
    synth->set_sample_rate(96000);
    synth->reset();
    left.clear();
    blip();
    render(19200);
    // 100 ms is now 9600 frames; an echo still timed for 48 kHz would show up at 4800.
    EXPECT_LT(peak(0, 9000), 1e-4f);
    EXPECT_GT(peak(9600, 9600 + 1920), 0.2f);
}

TEST_F(EngineEffects, ReturningEffectStartsSilentWhileStayingOnesKeepTheirTail) {
    synth->set_effect_enabled(Effect::Delay, true);
    blip();
    synth->set_effect_enabled(Effect::Eq, true);    // the delay stays in the chain
    render(9600);
    EXPECT_GT(peak(4800, 4800 + 960), 0.2f);

    left.clear();
    blip();
    // Only 1440 frames pass before the delay returns, so the old echo, due at 4800, would fall
    // 3360 frames into the last render.
    synth->set_effect_enabled(Effect::Delay, false);   // leaves with an echo pending
    render(960);                                        // (the note's own release passes dry)
    synth->set_effect_enabled(Effect::Delay, true);
    const std::size_t back = left.size();
    render(9600);
    EXPECT_EQ(peak(back, left.size()), 0.0f);
}

TEST_F(EngineEffects, MatrixEntriesModulateEffectsFromTheGlobalSources) {
    // "Delay Mix" at 0 opened by the mod wheel through the matrix.
    synth->set_delay_mix(0.0f);
    const Morvane::MatrixEntry wheel{static_cast<std::uint8_t>(ModSlot::ModWheel), 0, 100.0f};
    synth->set_matrix(static_cast<int>(ModDestination::DelayMix), {&wheel, 1});
    synth->set_effect_enabled(Effect::Delay, true);
    blip();
    render(9600);
    EXPECT_LT(peak(4800, 4800 + 960), 1e-4f);

    synth->set_mod_wheel(1.0f);
    // Lets the wheel's change pass before the buffer is cleared, so only the settled mix is
    // measured.
    render(4800);
    left.clear();
    blip();
    render(9600);
    EXPECT_LT(peak(0, 480), 1e-3f);   // the wheel took the dry signal away
    EXPECT_GT(peak(4800, 4800 + 960), 0.2f);
}

TEST_F(EngineEffects, EveryEffectAtItsExtremesStaysFinite) {
    for (int e = 0; e < Effect::EffectCount; ++e) synth->set_effect_enabled(static_cast<Effect>(e), true);
    synth->set_delay_feedback(1.0f);
    synth->set_phaser_feedback(0.99f, 1.99f);
    synth->set_distortion_drive(8.0f);
    synth->set_reverb_time(std::log2(20.0f));
    for (int n = 0; n < 8; ++n) synth->note_on(static_cast<std::uint8_t>(40 + 5 * n), 127);
    render(9600);
    synth->all_notes_off();
    // Keeps running after the notes end, so feedback that grows slowly has time to show.
    render(48000);
    for (float x : left) ASSERT_TRUE(std::isfinite(x));
}

} // namespace
