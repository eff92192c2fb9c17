// A reset leaves the reverb's and the delay's lines as they are and zeroes
// the reads that reach past what was written since: the output must be the
// very output of lines that were cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "effect_test_support.h"
#include "engine/effects/delay.h"
#include "engine/effects/reverb.h"

namespace {

using Morvane::Delay;
using Morvane::ModDestination;
using Morvane::Reverb;
using namespace Morvane::test;

constexpr double kRate = 48000.0;

// Whole sub-blocks of a number of seconds at 48 kHz, in frames.
std::size_t frames_for(double seconds) { return static_cast<std::size_t>(seconds * kRate) / kFrames * kFrames; }

Stereo concat(Stereo a, const Stereo& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ResetCase {
    const char* name;
    double history_seconds;   // noise before the reset, or silence for the reference
    double after_seconds;     // rendered after it, past the whole line's length
    std::function<void(EffectInputs&)> configure;
    std::function<Stereo(EffectInputs&, Stereo history, Stereo after)> run;   // the output after the reset
};

// Two effects with the same settings and the same history length, one fed
// noise and one silence (whose lines therefore hold zeros), reset and then fed
// the same signal: every sample must be the same, bit for bit.
class EffectResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(EffectResetTest, ResetSoundsAsClearedLines) {
    const ResetCase& c = GetParam();
    EffectInputs in;
    c.configure(in);
    const std::size_t history = frames_for(c.history_seconds);
    const Stereo after = concat(impulse(frames_for(0.05)), noise(frames_for(c.after_seconds), 0.3f, 777u));
    const Stereo with_stale_lines = c.run(in, noise(history), after);
    const Stereo with_cleared_lines = c.run(in, silence(history), after);
    ASSERT_EQ(with_stale_lines.size(), with_cleared_lines.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < with_stale_lines.size(); ++i)
        differing += std::memcmp(&with_stale_lines[i], &with_cleared_lines[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(peak(with_stale_lines), 0.01f);   // the effect was heard
}

Stereo reverb_after_reset(EffectInputs& in, Stereo history, Stereo after, float size_after_reset) {
    Reverb r(in.values.data());
    run(r, in, std::move(history));
    r.reset();
    r.set_room_size(size_after_reset);   // a larger room reads further back into the lines
    return run(r, in, std::move(after));
}

Stereo delay_after_reset(EffectInputs& in, Stereo history, Stereo after, int mode_before, int mode_after) {
    Delay d(in.values.data());
    d.set_mode(mode_before);
    run(d, in, std::move(history));
    if (mode_before == mode_after) d.reset();
    d.set_mode(mode_after);   // a line taking over starts empty too
    return run(d, in, std::move(after));
}

void reverb_settings(EffectInputs& in) {
    in.value(ModDestination::ReverbTime).base = std::log2(3.0f);
    in.value(ModDestination::ReverbMix).base = 1.0f;
}

void delay_settings(EffectInputs& in) {
    in.value(ModDestination::DelayFactor).base = std::log2(9.0f);   // 0.9 s at the 100 ms base
    in.value(ModDestination::DelayFeedback).base = 0.7f;
    in.value(ModDestination::DelayMix).base = 0.5f;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectResetTest,
    ::testing::Values(
        ResetCase{"reverb", 2.0, 1.6, reverb_settings,
                  [](EffectInputs& in, Stereo h, Stereo a) { return reverb_after_reset(in, h, a, 0.06f); }},
        ResetCase{"reverb_largest_room", 2.0, 1.6, reverb_settings,
                  [](EffectInputs& in, Stereo h, Stereo a) { return reverb_after_reset(in, h, a, 0.18f); }},
        ResetCase{"delay_stereo", 6.0, 6.0, delay_settings,
                  [](EffectInputs& in, Stereo h, Stereo a) { return delay_after_reset(in, h, a, 0, 0); }},
        ResetCase{"delay_ping_pong", 11.5, 11.5, delay_settings,
                  [](EffectInputs& in, Stereo h, Stereo a) { return delay_after_reset(in, h, a, 2, 2); }},
        ResetCase{"delay_ping_pong_taking_over", 11.5, 11.5, delay_settings,
                  [](EffectInputs& in, Stereo h, Stereo a) {
                      // The mono line fills while ping-pong runs, then sits idle.
                      Delay d(in.values.data());
                      d.set_mode(2);
                      run(d, in, h);
                      d.set_mode(0);
                      run(d, in, std::move(h));
                      d.set_mode(2);
                      return run(d, in, std::move(a));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
