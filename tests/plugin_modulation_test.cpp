// A sound that uses every kind of modulation, saved and loaded through the
// plug-in state, plays back sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_host.h"

namespace {

using morvane_test::PluginFixture;
using Morvane::ModDestination;
using Morvane::ModSlot;

Morvane::MatrixEntry entry(ModSlot source, float amount, std::uint8_t unit_flag = 0) {
    return {static_cast<std::uint8_t>(source), unit_flag, amount};
}

// An MSEG, an LFO, an XLFO and an ADSR; two Xforms; entries on voice,
// filter, modulator and effect destinations.
void build_modulated_sound(Morvane::Plugin& p) {
    std::lock_guard lock(p.command_lock());
    auto& m = p.modulators;
    m[1].type = 1;
    m[1].mseg_points = {{0.0f, 0.0f, 0.5f}, {0.05f, 1.0f, 0.3f}, {0.2f, 0.2f, 0.8f}, {0.4f, 0.6f, 0.5f}};
    m[2].type = 2;
    m[2].lfo_shape = 1;
    m[2].rate_mode = 3;
    m[2].global = false;
    m[2].start_phase = 0.25f;
    m[3].type = 3;
    m[3].unipolar = true;
    m[3].xlfo_points = {{0.3f, 1.0f, 0.5f}, {0.6f, 0.2f, 0.8f}, {1.0f, 0.0f, 0.5f}};
    m[3].rate.set_display(3.0f);
    p.xforms[0].source = static_cast<std::uint8_t>(ModSlot::Velocity);
    p.xforms[0].curve = {{0.0f, 0.0f, 0.5f}, {0.5f, 0.8f, 0.3f}, {1.0f, 1.0f, 0.5f}};
    p.xforms[1].source = static_cast<std::uint8_t>(ModSlot::Mod3);
    p.filters[0] = {true, 1};

    auto set = [&](ModDestination d, std::vector<Morvane::MatrixEntry> entries) {
        p.matrix[static_cast<int>(d)] = std::move(entries);
    };
    set(ModDestination::Filter1Cutoff, {entry(ModSlot::Mod2, 24.0f), entry(ModSlot::Mod3, -7.0f)});
    set(ModDestination::OscPitch, {entry(ModSlot::Mod3, 50.0f, 1)});
    set(ModDestination::Osc1Amp, {entry(ModSlot::Xform1, -30.0f)});
    set(ModDestination::VoicePan, {entry(ModSlot::Mod4, 40.0f), entry(ModSlot::Xform2, 20.0f)});
    set(ModDestination::Filter1Reso, {entry(ModSlot::Velocity, 30.0f)});
    set(ModDestination::Mod3Rate, {entry(ModSlot::Mod2, 12.0f)});
    set(ModDestination::Mod1Amp, {entry(ModSlot::Mod4, -20.0f)});
    set(ModDestination::Tune, {entry(ModSlot::Alternate, 1.0f)});
    set(ModDestination::ReverbMix, {entry(ModSlot::Mod3, 50.0f)});
    set(ModDestination::EqGain2, {entry(ModSlot::Xform1, 6.0f)});
    p.voice_mode = 2;
}

// Renders a few overlapping notes from a reset engine and a restarted random stream.
std::vector<float> play(PluginFixture& f) {
    f.p().synth.restart_random();
    f.p().reset();
    std::vector<float> out;
    const std::uint8_t keys[] = {48, 55, 60, 64};
    for (int block = 0; block < 120; ++block) {
        f.p().clear_events();
        if (block % 10 == 0 && block < 80) f.p().push_event(qor::Event::note_on(3, keys[(block / 10) % 4], 90));
        if (block % 10 == 5) f.p().push_event(qor::Event::note_off(7, keys[(block / 10) % 4]));
        f.block(256);
        out.insert(out.end(), f.out.left.begin(), f.out.left.begin() + 256);
        out.insert(out.end(), f.out.right.begin(), f.out.right.begin() + 256);
    }
    return out;
}

// Samples of two renders of the same length that differ by more than tolerance.
std::size_t differing(const std::vector<float>& a, const std::vector<float>& b, float tolerance = 0.0f) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += !(std::fabs(a[i] - b[i]) <= tolerance);   // NaN differs
    return n;
}

TEST(PluginModulation, AFullMatrixSurvivesAStateRoundTripAndRendersIdentically) {
    PluginFixture original;
    build_modulated_sound(original.p());
    original.p().push_all_settings();
    original.block();

    qor::StateMap saved;
    original.p().collect_state(saved, true);
    PluginFixture loaded;
    loaded.p().apply_state(saved, true);
    loaded.block();

    for (int d = 0; d < Morvane::kModDestinationCount; ++d) {
        const auto& a = original.engine().matrix[d];
        const auto& b = loaded.engine().matrix[d];
        ASSERT_EQ(a.count, b.count) << d;
        for (int e = 0; e < a.count; ++e) {
            EXPECT_EQ(a.entries[e].source, b.entries[e].source) << d;
            EXPECT_EQ(a.entries[e].amount, b.entries[e].amount) << d;
        }
    }
    EXPECT_EQ(loaded.engine().matrix[static_cast<int>(ModDestination::OscPitch)].entries[0].amount, 50.0f / 1200.0f);

    const auto a = play(original);
    const auto b = play(loaded);
    ASSERT_EQ(a.size(), b.size());
    float peak = 0.0f;
    for (float x : a) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(differing(a, b), 0u);

    // The modulation is heard: the same notes without the matrix sound different.
    PluginFixture plain;
    EXPECT_GT(differing(a, play(plain), 1e-3f), a.size() / 4);
}

// Every effect on, in modes other than the defaults, with a matrix entry on
// an effect destination: a loaded state rebuilds the same chain and sound.
TEST(PluginModulation, EffectsFromAStateRebuildTheChainAndRenderIdentically) {
    namespace key = Morvane::key;
    PluginFixture original;
    auto& p = original.p();
    auto& fx = p.effects;
    fx.distortion_on = fx.phaser_on = fx.chorus_on = fx.reverb_on = fx.delay_on = fx.eq_on = true;
    fx.distortion_type = 2;
    fx.chorus_shape = 1;
    fx.chorus_two_voices = true;
    fx.delay_mode = 3;
    fx.delay_time_base = 1;
    fx.eq_shape = {1, 0};
    fx.reverb_diffusion = false;
    p.matrix[static_cast<int>(ModDestination::DelayMix)] = {{9, 0, 40.0f}};
    p.push_all_settings();
    original.block();
    ASSERT_EQ(original.p().synth.effect_chain().size(), 6u);

    qor::StateMap saved;
    p.collect_state(saved, true);
    PluginFixture loaded;
    loaded.p().apply_state(saved, true);
    loaded.block();
    EXPECT_EQ(loaded.p().synth.effect_chain().size(), 6u);
    EXPECT_EQ(loaded.engine().delay_mode, 3);
    EXPECT_FALSE(loaded.engine().reverb_diffusion);

    const auto a = play(original);
    const auto b = play(loaded);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(differing(a, b), 0u);

    // The effects are heard.
    PluginFixture plain;
    EXPECT_GT(differing(a, play(plain), 1e-3f), a.size() / 4);
}

} // namespace
