// Wave tables are built on the editing thread and handed to the audio thread
// complete: what the engine plays, and that an edit never writes it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/default_waves.h"
#include "test_host.h"

namespace {

using Morvane::Wavetable;
namespace key = Morvane::key;

constexpr int kFm = 3;

// Whether `played` is exactly the table built from the slot's cycle.
bool is_built_from(const Wavetable& played, const Morvane::WaveformSamples& cycle, bool integrate) {
    auto expected = std::make_unique<Wavetable>();
    Morvane::build_wavetable(*expected, cycle.data(), integrate);
    return std::memcmp(expected.get(), &played, sizeof(Wavetable)) == 0;
}

struct XModCase {
    const char* name;
    bool by_state_load;   // else through the editor's setter
    int mode;
    bool integrated;      // the B wave is played from its integral
};

class FmBWaveTest : public ::testing::TestWithParam<XModCase> {};

// The mode's key sorts after the wave keys, so a B wave built where the keys
// are applied was built for the mode before.
TEST_P(FmBWaveTest, BWaveFollowsTheCrossModulationMode) {
    const XModCase& c = GetParam();
    morvane_test::PluginFixture f;
    auto& p = f.p();
    {
        std::lock_guard lock(p.command_lock());
        p.set_wave_waveform(1, 3);   // a B wave with a spectrum of its own
    }
    f.block();
    if (c.by_state_load) {
        qor::StateMap state;
        {
            std::lock_guard lock(p.command_lock());
            p.collect_state(state, true);
        }
        state.values[key::OscXModMode] = static_cast<float>(c.mode);
        p.apply_state(state, true);
    } else {
        std::lock_guard lock(p.command_lock());
        p.set_xmod_mode(0, kFm);   // from another mode when the case asks for one
        p.set_xmod_mode(0, c.mode);
    }
    f.block();
    EXPECT_EQ(f.engine().oscillators[0].xmod_mode, c.mode);
    EXPECT_TRUE(is_built_from(*f.table(1).table, p.wave_slots[1].table, c.integrated));
    // The A wave is never integrated.
    EXPECT_TRUE(is_built_from(*f.table(0).table, p.wave_slots[0].table, false));
}

INSTANTIATE_TEST_SUITE_P(Modes, FmBWaveTest,
                         ::testing::Values(XModCase{"fm_by_state_load", true, kFm, true},
                                           XModCase{"mix_by_state_load", true, 0, false},
                                           XModCase{"fm_by_setter", false, kFm, true},
                                           XModCase{"back_to_ring_by_setter", false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An edit never writes the table the engine plays: the engine moves to a
// new table only when the audio thread takes it, and the table it leaves is
// still intact then (not freed or reused while it might be read).
TEST(WavetableHandover, EditsNeverWriteTheTableBeingPlayed) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    auto copy = std::make_unique<Wavetable>();
    for (int round = 0; round < 6; ++round) {
        const Wavetable* playing = f.table(0).table;
        std::memcpy(copy.get(), playing, sizeof(Wavetable));
        {
            // Two edits before the audio thread takes the first.
            std::lock_guard lock(p.command_lock());
            p.set_wave_waveform(0, 1 + round);
            p.set_wave_waveform(0, 7 + round);
        }
        EXPECT_EQ(f.table(0).table, playing);
        EXPECT_EQ(std::memcmp(copy.get(), playing, sizeof(Wavetable)), 0) << round;
        f.block();
        EXPECT_NE(f.table(0).table, playing);
        EXPECT_EQ(std::memcmp(copy.get(), playing, sizeof(Wavetable)), 0) << round;
        EXPECT_TRUE(is_built_from(*f.table(0).table, p.wave_slots[0].table, false)) << round;
    }
}

// Noise plays no table; coming back to the same wave needs no new one, and
// the slot plays it again.
TEST(WavetableHandover, NoiseAndBackKeepsTheBuiltTable) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    const Wavetable* saw = f.table(2).table;
    {
        std::lock_guard lock(p.command_lock());
        p.set_wave_waveform(2, Morvane::kNoiseWaveform);
    }
    f.block();
    EXPECT_EQ(f.table(2).is_noise, 1);
    EXPECT_TRUE(f.engine().wave_slots[2].noise);
    {
        std::lock_guard lock(p.command_lock());
        p.set_wave_waveform(2, 0);
    }
    f.block();
    EXPECT_EQ(f.table(2).is_noise, 0);
    EXPECT_FALSE(f.engine().wave_slots[2].noise);
    EXPECT_EQ(f.table(2).table, saw);
    EXPECT_TRUE(is_built_from(*saw, p.wave_slots[2].table, false));
}

// The slot the wave editor edits builds its new tables into memory nobody
// reads: never into a table another slot or instance plays, though it
// played that table itself or has it back from the engine.
TEST(WavetableHandover, AnEditedSlotReusesOnlyTablesNobodyElsePlays) {
    morvane_test::PluginFixture f, other;
    auto& p = f.p();
    auto draw = [](morvane_test::PluginFixture& g, int slot, float peak) {
        {
            std::lock_guard lock(g.p().command_lock());
            g.p().set_wave_points(slot, std::vector<Morvane::ShapePoint>{{0.0f, 0.0f, 0.5f}, {peak, 1.0f, 0.5f},
                                                                         {1.0f, 0.0f, 0.5f}});
        }
        g.block();
    };
    {
        std::lock_guard lock(p.command_lock());
        p.set_wave_editing(0);
    }
    draw(f, 0, 0.3f);
    const Wavetable* first = f.table(0).table;
    draw(f, 0, 0.6f);   // the first comes back from the engine
    const Wavetable* second = f.table(0).table;
    draw(f, 2, 0.3f);       // another slot plays the first
    draw(other, 1, 0.6f);   // another instance the second, which comes back next
    ASSERT_EQ(f.table(2).table, first);
    ASSERT_EQ(other.table(1).table, second);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        draw(f, 0, 0.05f + 0.1f * static_cast<float>(round));
        EXPECT_TRUE(is_built_from(*f.table(0).table, p.wave_slots[0].table, false));
        EXPECT_EQ(f.table(2).table, first);
        EXPECT_TRUE(is_built_from(*first, p.wave_slots[2].table, false));
        EXPECT_EQ(other.table(1).table, second);
        EXPECT_TRUE(is_built_from(*second, other.p().wave_slots[1].table, false));
    }
}

// Slots that play the same wave the same way share one table, in one
// instance and across instances; an "FM" B slot with that wave plays the
// integrated one.
TEST(WavetableHandover, SlotsWithTheSameWaveShareOneTable) {
    morvane_test::PluginFixture f, other;
    for (auto* g : {&f, &other}) {
        std::lock_guard lock(g->p().command_lock());
        g->p().set_xmod_mode(0, kFm);
        for (int s = 0; s < Morvane::kWaveSlots; ++s) g->p().set_wave_waveform(s, 5);
    }
    f.block();
    other.block();
    for (int s = 0; s < Morvane::kWaveSlots; ++s) {
        EXPECT_TRUE(is_built_from(*f.table(s).table, f.p().wave_slots[s].table, s == 1)) << s;
        EXPECT_EQ(other.table(s).table, f.table(s).table) << s;
    }
    EXPECT_NE(f.table(1).table, f.table(0).table);
    EXPECT_EQ(f.table(2).table, f.table(0).table);
    EXPECT_EQ(f.table(3).table, f.table(0).table);
}

// The slots keep their phase, ratio and follow switches when their tables
// are swapped, and a state load hands over a table for every slot.
TEST(WavetableHandover, SwapsKeepTheSlotSettings) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    {
        std::lock_guard lock(p.command_lock());
        for (int s = 0; s < Morvane::kWaveSlots; ++s) {
            p.wave_slots[s].phase = 90.0f;
            p.wave_slots[s].follows_osc_pitch = true;
            p.queue_key(key::WavePhase + s);
            p.queue_key(key::WaveFollowsPitch + s);
            p.set_wave_ratio(s, 2.0f + static_cast<float>(s));
        }
    }
    f.block();
    qor::StateMap state;
    {
        std::lock_guard lock(p.command_lock());
        for (int s = 0; s < Morvane::kWaveSlots; ++s) p.set_wave_waveform(s, 2 + s);
        p.collect_state(state, true);
    }
    f.block();
    morvane_test::PluginFixture loaded;
    loaded.p().apply_state(state, true);
    loaded.block();
    for (auto* g : {&f, &loaded}) {
        for (int s = 0; s < Morvane::kWaveSlots; ++s) {
            const Morvane::WavetableSlot& slot = g->table(s);
            EXPECT_TRUE(is_built_from(*slot.table, g->p().wave_slots[s].table, false)) << s;
            EXPECT_EQ(slot.start_phase, 0.25f);
            EXPECT_EQ(slot.frequency_scale, 2.0f + static_cast<float>(s));
            EXPECT_EQ(slot.follows_osc_pitch, 1);
            EXPECT_EQ(slot.is_noise, 0);
        }
    }
}

} // namespace
