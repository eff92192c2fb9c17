/*
 * Checks the way of a parameter from the host's list to the number the engine works with. A test
 * sets a value in display units, hands it over either through parameter_edited or by applying its
 * key, and compares the engine's field with the conversion worked out by hand. Values applied by
 * key are read straight away, while edits and the settings changed under the command lock are read
 * after a block has been rendered. Each test builds its own fixture, so none depends on what
 * another has set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <cmath>
#include <string>

#include "test_host.h"
#include "engine/units.h"

namespace {

using morvane_test::PluginFixture;
namespace key = Morvane::key;

TEST(PluginParameters, HostListOrderNamesAndUnits) {
    struct Row {
        std::uint32_t id;
        const char* name;
        const char* unit;
    };
    // The position in the list is checked along with the id, and the ids do not ascend: 30, 34,
    // 31, 35. Sorting the list by id would fail here.
    const Row expected[] = {
        {0, "Macro X", "%"},          {1, "Macro Y", "%"},          {30, "Osc1 XMod", "%"},
        {34, "Osc1 Amp", "%"},        {31, "Osc2 XMod", "%"},       {35, "Osc2 Amp", "%"},
        {46, "Filter1 Cutoff", "Hz"}, {47, "Filter1 Q", "%"},       {50, "Filter2 Cutoff", "Hz"},
        {51, "Filter2 Q", "%"},       {54, "Filter Offset", "st"},  {55, "Filter Balance", "%"},
        {120, "Glide", "ms"},         {121, "Tune", "st"},          {125, "Unison Detune", "ct"},
        {127, "Unison Stereo", "%"},  {171, "Voice Pan", "%"},      {131, "Master Volume", "dB"},
        {147, "Distort Drive", "%"},  {148, "Distort Output", "dB"}, {179, "Phaser Freq", "Hz"},
        {180, "Phaser Feedback", "%"}, {182, "Chorus Rate", "Hz"},  {169, "Chorus Depth", "ms"},
        {170, "Chorus Mix", "%"},     {163, "Reverb Size", "m"},    {165, "Reverb Time", "ms"},
        {164, "Reverb Color", "Hz"},  {166, "Reverb Mix", "%"},     {141, "Delay Factor", "x"},
        {142, "Delay Color", "Hz"},   {143, "Delay Feedback", "%"}, {144, "Delay Mix", "%"},
        {151, "EQ Freq 1", "Hz"},     {152, "EQ Q 1", "%"},         {153, "EQ Gain 1", "dB"},
        {155, "EQ Freq 2", "Hz"},     {156, "EQ Q 2", "%"},         {157, "EQ Gain 2", "dB"},
        {60, "Mod1 Amp", "%"},        {88, "Mod1 Rate", "x"},       {61, "Mod2 Amp", "%"},
        {89, "Mod2 Rate", "x"},       {62, "Mod3 Amp", "%"},        {90, "Mod3 Rate", "x"},
        {63, "Mod4 Amp", "%"},        {91, "Mod4 Rate", "x"},
    };
    PluginFixture f;
    const auto params = f.p().parameters();
    // This has to stop the test, because the loop below indexes the expected rows by the size of
    // the plug-in's list.
    ASSERT_EQ(params.size(), 47u);
    for (std::size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(params[i]->id, expected[i].id);
        EXPECT_STREQ(params[i]->name, expected[i].name);
        EXPECT_STREQ(params[i]->unit, expected[i].unit);
        EXPECT_TRUE(params[i]->automatable);
        // The lookup by key must give the very same object, not an equal copy.
        EXPECT_EQ(f.p().parameter_by_key(params[i]->id), params[i]);
    }
    const qor::Parameter& mod3_rate = *params[44];
    EXPECT_EQ(mod3_rate.text(mod3_rate.display(), true), "1.00 x");
}

TEST(PluginParameters, ApplyRulesReachTheEngineConverted) {
    PluginFixture f(48000.0);
    auto& p = f.p();
    // Setting the display value alone tells nobody; parameter_edited passes it on and is what the
    // host counts, hence seven edits at the end.
    auto edit = [&](qor::Parameter& param, float display) {
        param.set_display(display);
        p.parameter_edited(param);
    };
    edit(p.glide, 250.0f);
    edit(p.filter1_cutoff, 440.0f);
    edit(p.filter_offset, 12.0f);
    edit(p.eq_q[1], 100.0f);
    edit(p.distort_output, 6.0f);
    edit(p.reverb_size, 100.0f);
    edit(p.modulators[2].rate, 4.0f);
    f.block();

    const auto& e = f.engine();
    // 250 ms at 48 kHz is 12000 samples; times 0.0625 that is 750, so the glide is 1 / 750.52,
    // about 0.00133.
    EXPECT_FLOAT_EQ(e.glide, 1.0f / (48000.0f * 0.25f * 0.0625f + 0.52f));
    // The cutoff exponent against the pitch base is π f / rate.
    EXPECT_NEAR(std::exp2(p.synth.pitch_base() + e.filters[0].cutoff), std::numbers::pi * 440.0 / 48000.0, 1e-6);
    // Twelve semitones are 0.5 in this field, whereas the tune field holds 1.0 for the same
    // twelve.
    EXPECT_FLOAT_EQ(e.filter_offset, 0.5f);
    EXPECT_NEAR(e.eq_q[1], 0.1f, 1e-6);
    // The engine keeps this gain as a power of two, so exp2 brings it back to the factor 1.995.
    EXPECT_NEAR(std::exp2(e.distortion_output), std::pow(10.0, 6.0 / 20.0), 1e-6);   // 6 dB: about twice
    EXPECT_NEAR(e.reverb_size, 0.1f, 1e-5);
    EXPECT_NEAR(e.modulators[2].rate, 4.0f, 1e-5);
    EXPECT_EQ(f.host.edits.load(), 7);
}

// Both parameters get an offset, but only the rule for the tune adds it: 12 semitones become 1.0,
// while the filter's resonance stays at 0.
TEST(PluginParameters, ModulationOffsetsCountOnlyWhereTheRuleUsesThem) {
    PluginFixture f;
    auto& p = f.p();
    p.filter1_q.set_mod(0.5f);
    p.tune.set_mod(12.0f);
    p.apply(key::Filter1Q);
    p.apply(key::Tune);
    EXPECT_EQ(f.engine().filters[0].resonance, 0.0f);
    EXPECT_NEAR(f.engine().tune, 1.0f, 1e-6);
    // Taking the offset away has to bring the tune back to 0, so applying must not add it up in
    // the stored value.
    p.tune.set_mod(0.0f);
    p.apply(key::Tune);
    EXPECT_EQ(f.engine().tune, 0.0f);
}

TEST(PluginParameters, MasterGainUsesTheWrittenConstant) {
    PluginFixture f;
    auto& p = f.p();
    p.master_volume.set_display(-24.0f);
    p.apply(key::MasterVolume);
    // -24 dB is 10^(-24/20) = 0.0631.
    EXPECT_NEAR(p.master_gain(), 0.06310f, 1e-5);
    {
        std::lock_guard lock(p.command_lock());
        p.set_oversampling(true);
    }
    f.block();
    // Oversampling doubles the engine's rate and halves the master gain, to about 0.03155.
    EXPECT_NEAR(p.master_gain(), 0.06310f / 2, 1e-5);
    EXPECT_EQ(p.engine_rate(), 96000);
    EXPECT_EQ(p.synth.sample_rate(), 96000);
}

TEST(PluginParameters, PhaserFeedbackPairFollowsThePolarity) {
    PluginFixture f;
    auto& p = f.p();
    p.phaser_feedback.set_display(50.0f);
    p.apply(key::PhaserFeedback);
    // At 50 % this is 0.75 * 0.99 = 0.7425, and the mix is one more, 1.7425. Reversing the
    // polarity negates both, so the mix becomes -1.7425 and not 1 - 0.7425.
    const double b = (1.0 - 0.25) * 0.99;
    EXPECT_FLOAT_EQ(f.engine().phaser_feedback, static_cast<float>(b));
    EXPECT_FLOAT_EQ(f.engine().phaser_feedback_mix, static_cast<float>(b + 1.0));
    {
        std::lock_guard lock(p.command_lock());
        p.set_phaser_polarity(false);
    }
    f.block();
    EXPECT_FLOAT_EQ(f.engine().phaser_feedback, static_cast<float>(-b));
    EXPECT_FLOAT_EQ(f.engine().phaser_feedback_mix, static_cast<float>(-1.0 - b));
}

TEST(PluginParameters, UnisonSetUpCombinesItsFiveKeys) {
    PluginFixture f;
    auto& p = f.p();
    {
        std::lock_guard lock(p.command_lock());
        p.set_unison_voices(5);
        p.set_osc_unison(0, false);
        // Eight voices are out of range, and the refused call must leave the five set before, as
        // checked after the block.
        EXPECT_THROW(p.set_unison_voices(8), std::out_of_range);
    }
    p.unison_detune.set_display(20.0f);
    p.parameter_edited(p.unison_detune);
    f.block();
    const auto& e = f.engine();
    EXPECT_EQ(e.unison_voices, 5);
    // 20 cents are 0.2 of a semitone.
    EXPECT_FLOAT_EQ(e.unison_detune, 0.2f);
    EXPECT_FLOAT_EQ(e.unison_stereo, 0.5f);
    // With oscillator 0 switched off the low byte is clear, and bit 8 is the only one set.
    EXPECT_EQ(e.unison_switches, 0x100);
}

TEST(PluginParameters, SampleRateChangesReapplyRateDependentSettings) {
    PluginFixture f(44100.0);
    auto& p = f.p();
    p.glide.set_display(100.0f);
    p.apply(key::Glide);
    const float at_44k = f.engine().glide;
    // No key is applied after this call: changing the rate must itself convert the glide again.
    // 100 ms gives about 1 / 276.1 at 44.1 kHz and 1 / 600.52 at 96 kHz.
    p.set_sample_rate(96000.0);
    EXPECT_LT(f.engine().glide, at_44k);
    EXPECT_FLOAT_EQ(f.engine().glide, 1.0f / (96000.0f * 0.1f * 0.0625f + 0.52f));
    const float x = 3.14159265f * 20.0f / 96000.0f;   // noise colour raised to 20 Hz by the full apply
    EXPECT_NEAR(f.engine().oscillators[0].noise_color, x / (1 + x), 1e-7);
}

} // namespace
