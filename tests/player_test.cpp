// The live player's parts that need no audio system: the hand-over of MIDI
// from input threads, the placing of messages in blocks, and the file the
// sound is kept in between runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "tools/hosts/clap_host.h"
#include "tools/player/computer_keyboard.h"
#include "tools/player/live_engine.h"
#include "tools/player/live_midi_message.h"
#include "tools/player/player_state_file.h"

namespace {

using morvane_tool::frame_of_arrival;
using morvane_tool::LiveEngine;
using morvane_tool::LiveMidiMessage;
using morvane_tool::LiveMidiQueue;
using morvane_tool::PerformanceEvent;

// A channel message is a status byte from 0x80 to 0xEF and data bytes below 0x80. Statuses 0xC0
// and 0xD0 take one data byte, the others two, so {0xD0, 90} is complete while {0x90, 60} is short
// and {0xD0, 90, 1} is too long. System messages (0xF8, 0xF0), data without a status byte and an
// empty input are refused as well.
TEST(LiveMidiMessage, TakesCompleteChannelMessagesOnly) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool taken;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, true},  {{0x83, 60, 0}, true},   {{0xB0, 1, 127}, true},   {{0xE5, 0, 64}, true},
        {{0xD0, 90}, true},       {{0xC2, 5}, true},       {{0xA0, 60, 30}, true},   {{0x90, 60}, false},
        {{0xD0, 90, 1}, false},   {{0x90, 0x80, 1}, false}, {{0xF8}, false},         {{0xF0, 1, 2, 0xF7}, false},
        {{0x3C, 100}, false},     {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        LiveMidiMessage m;
        // The 7 is an arbitrary arrival time that has to come back unchanged in the message.
        ASSERT_EQ(morvane_tool::read_channel_message(c.bytes.data(), c.bytes.size(), 7, m), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(m.arrival_ns, 7);
        EXPECT_EQ(m.bytes[0], c.bytes[0]);
        EXPECT_EQ(m.bytes[1], c.bytes[1]);
        // A two-byte message leaves the third byte at 0, so {0xC2, 5} reads back as C2 05 00.
        EXPECT_EQ(m.bytes[2], c.bytes.size() == 3 ? c.bytes[2] : 0);
    }
}

// One thread pushes and one pops. The arrival time serves as a serial number, so a lost, doubled
// or reordered message shows at once as a mismatch.
TEST(LiveMidiQueue, KeepsOrderAcrossThreadsAndCountsWhatFindsItFull) {
    LiveMidiQueue q;
    constexpr int kMessages = 200000;
    std::thread writer([&] {
        // A push that finds the queue full is tried again until it succeeds. Each refused try
        // still counts as a drop, so the count after this loop depends on how the threads were
        // scheduled.
        for (int i = 0; i < kMessages; ++i)
            while (!q.push({i, {0x90, 60, 1}})) std::this_thread::yield();
    });
    std::int64_t expected = 0;
    LiveMidiMessage m;
    while (expected < kMessages) {
        if (q.pop(m)) {
            ASSERT_EQ(m.arrival_ns, expected++);
        }
    }
    writer.join();
    // With the writer joined and every serial number seen, nothing may remain.
    EXPECT_FALSE(q.pop(m));

    // Read only after the join, when the count can no longer move. The check below compares
    // against this value because it is not predictable.
    const std::uint64_t dropped = q.dropped();   // the writer's retries
    // Exactly kCapacity messages fit into the empty queue; the next push is refused and raises the
    // drop count by one.
    for (std::size_t i = 0; i < LiveMidiQueue::kCapacity; ++i) ASSERT_TRUE(q.push({1, {0x90, 60, 1}}));
    EXPECT_FALSE(q.push({2, {0x90, 60, 1}}));
    EXPECT_EQ(q.dropped(), dropped + 1);
    // The oldest message comes out first, and the refused one, marked 2, has displaced nothing.
    ASSERT_TRUE(q.pop(m));
    EXPECT_EQ(m.arrival_ns, 1);
}

// A message sounds as far into this block as it arrived into the one before: 128 frames before the
// block began gives 256 - 128 = 128. Results are held to 0..255, so a message that is too early or
// too late still gets a valid frame.
TEST(LiveTiming, AMessageIsPlacedOneBlockAfterItArrived) {
    constexpr double kRate = 48000.0;
    constexpr std::int64_t kBlockNs = 1'000'000'000;   // when the callback began
    // Integer division cuts 20833.33 ns to 20833. The cases that subtract one more nanosecond do
    // so to get past a whole frame: 20834 ns is just over one frame and gives 254, where 20833 ns
    // would fall just short of it.
    constexpr std::int64_t kFrameNs = 1'000'000'000 / 48000;
    struct Case {
        std::int64_t arrival_ns;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {kBlockNs - 256 * kFrameNs - 1, 0},   // as the previous block began
        {kBlockNs - 128 * kFrameNs, 128},     // half-way through the time of the previous block
        {kBlockNs - kFrameNs - 1, 254},
        {kBlockNs, 255},                      // as this one began: the last frame
        {kBlockNs + 5'000'000, 255},          // after (taken from the queue later)
        {kBlockNs - 60'000'000'000, 0},       // long before (the output stalled)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrival_ns);
        EXPECT_EQ(frame_of_arrival(c.arrival_ns, kBlockNs, 256, kRate), c.frame);
    }
}

// A plug-in that notes what it was asked to play.
class RecordingPlayer final : public morvane_tool::RenderPlayer {
public:
    // The events are copied, since the span given to play() only refers to memory that the caller
    // owns.
    struct Block {
        std::uint64_t start;
        std::uint32_t frames;
        double beats;
        std::vector<PerformanceEvent> events;
    };
    bool load_state(const std::vector<std::uint8_t>&) override { return true; }
    PerformanceEvent parameter_event(const std::string&, const std::string&) override { return {}; }
    void start(double, std::uint32_t) override {}
    void play(std::uint64_t start, const morvane_tool::SongPosition& at, std::span<const PerformanceEvent> events,
              float* left, float* right, std::uint32_t frames) override {
        // Thrown before anything is recorded or written, so a failed part leaves no block behind
        // and none of the 0.5 samples.
        if (fail_from && start >= fail_from) throw morvane_tool::HostError("broken");
        blocks.push_back({start, frames, at.beats, {events.begin(), events.end()}});
        // A constant 0.5 tells the plug-in's output apart from the silence the engine writes after
        // a failure.
        std::fill(left, left + frames, 0.5f);
        std::fill(right, right + frames, 0.5f);
    }
    std::vector<Block> blocks;
    // The first start frame at which play() throws; 0 means it does not fail.
    std::uint64_t fail_from = 0;
};

// The player is declared before the engine because members are built in order and the engine is
// given the player. The engine plays at most 128 frames at a time, at 120 beats per minute, and
// the buffers hold the longest block rendered here, 512 frames.
struct LiveEngineTest : testing::Test {
    static constexpr double kRate = 48000.0;
    static constexpr std::int64_t kFrameNs = 1'000'000'000 / 48000;
    RecordingPlayer player;
    LiveEngine engine{player, kRate, 128, 120.0};
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
};

// Messages pushed to three inputs, out of time order, must reach the plug-in as one list sorted by
// arrival. With 128 frames, arrivals 120, 100, 50 and 20 frames before the block land at 8, 28, 78
// and 108.
TEST_F(LiveEngineTest, MergesTheInputsByArrivalAndPlacesThemInTheirBlock) {
    const std::int64_t block = 10'000'000;
    engine.input(3).push({block - 100 * kFrameNs, {0x90, 60, 100}});
    engine.input(3).push({block - 20 * kFrameNs, {0x80, 60, 0}});
    engine.input(0).push({block - 120 * kFrameNs, {0xB0, 1, 64}});
    engine.input(31).push({block - 50 * kFrameNs, {0xE0, 0, 64}});
    engine.render(block, left.data(), right.data(), 128);
    ASSERT_EQ(player.blocks.size(), 1u);
    const auto& events = player.blocks[0].events;
    ASSERT_EQ(events.size(), 4u);
    const std::uint8_t statuses[] = {0xB0, 0x90, 0xE0, 0x80};
    const std::uint64_t frames[] = {8, 28, 78, 108};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].kind, PerformanceEvent::Midi);
        EXPECT_EQ(events[i].midi[0], statuses[i]);
        // One frame of slack covers the rounding in kFrameNs.
        EXPECT_NEAR(static_cast<double>(events[i].frame), static_cast<double>(frames[i]), 1.0);
    }
    EXPECT_EQ(engine.messages_played(), 4u);

    // The next block counts on from there, and its clock runs at the tempo.
    engine.input(5).push({block + 3'000'000, {0x90, 64, 100}});   // after the block began
    // This block begins about 2.67 ms after the first, so the message at 3 ms arrived after its
    // start and goes to the last frame.
    engine.render(block + 128 * kFrameNs, left.data(), right.data(), 128);
    ASSERT_EQ(player.blocks.size(), 2u);
    EXPECT_EQ(player.blocks[1].start, 128u);
    // At 120 beats per minute two beats pass each second, so 128 frames advance the song by about
    // 0.0053 beats.
    EXPECT_DOUBLE_EQ(player.blocks[1].beats, 128.0 / kRate * 2.0);
    ASSERT_EQ(player.blocks[1].events.size(), 1u);
    // Event frames count from the start of playing, not from the start of the block: 128 + 127 =
    // 255.
    EXPECT_EQ(player.blocks[1].events[0].frame, 128u + 127u);
    EXPECT_EQ(engine.frames_played(), 256u);
}

// A 512-frame block reaches the plug-in as four parts of 128. Placement uses the whole block, 512
// - 300 = 212, and the event goes only to the part that covers frames 128 to 255.
TEST_F(LiveEngineTest, ABlockLongerThanThePluginTakesIsPlayedInParts) {
    const std::int64_t block = 50'000'000;
    engine.input(1).push({block - 300 * kFrameNs, {0x90, 60, 100}});   // frame 212 of 512
    engine.render(block, left.data(), right.data(), 512);
    ASSERT_EQ(player.blocks.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(player.blocks[i].start, 128u * i);
        EXPECT_EQ(player.blocks[i].frames, 128u);
        EXPECT_EQ(player.blocks[i].events.size(), i == 1 ? 1u : 0u);
    }
    // The frame stays 212; it is not made relative to the part, which would give 84.
    EXPECT_NEAR(static_cast<double>(player.blocks[1].events[0].frame), 212.0, 1.0);
}

// The render of 256 frames is split in two. The part starting at 0 plays, the one starting at 128
// throws, and so index 0 holds 0.5 while index 200 is silent.
TEST_F(LiveEngineTest, AFailingPluginLeavesSilenceAndSaysSo) {
    player.fail_from = 128;
    engine.render(1, left.data(), right.data(), 256);
    EXPECT_TRUE(engine.plugin_failed());
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(left[200], 0.0f);
    engine.input(0).push({2, {0x90, 60, 100}});
    engine.render(2, left.data(), right.data(), 128);
    // The buffer still held 0.5 here from the first render, so a zero shows that the engine wrote
    // the silence itself.
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(engine.messages_played(), 1u);   // still taken from the queue
}

TEST(ComputerKeyboard, PlaysTheRowsAsAPianoAndEndsWhatItStarted) {
    using Message = morvane_tool::ComputerKeyboard::Message;
    morvane_tool::ComputerKeyboard keys;
    struct Case {
        char key;
        int note;   // -1: plays nothing
    };
    const Case cases[] = {{'a', 60}, {'w', 61}, {'h', 69}, {'k', 72}, {';', 76}, {'\'', 77}, {'q', -1}, {'1', -1}, {'A', -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto on = keys.press(c.key);
        ASSERT_EQ(on.has_value(), c.note >= 0);
        if (!on) continue;
        EXPECT_EQ(*on, (Message{0x90, static_cast<std::uint8_t>(c.note), 100}));
        // A key that is already held gives nothing, so the keyboard's auto-repeat starts no second
        // note.
        EXPECT_FALSE(keys.press(c.key)) << "a repeat";
        EXPECT_EQ(keys.release(c.key), (Message{0x80, static_cast<std::uint8_t>(c.note), 0}));
        EXPECT_FALSE(keys.release(c.key));
    }

    // Octave and velocity change what comes next, not what is held.
    ASSERT_TRUE(keys.press('a'));
    // The octave key x and the velocity key c return no message. Afterwards s, normally 62, plays
    // 62 + 12 = 74, at velocity 100 - 20 = 80.
    EXPECT_FALSE(keys.press('x'));
    EXPECT_FALSE(keys.press('c'));
    EXPECT_EQ(keys.press('s'), (Message{0x90, 74, 80}));
    // The note-off carries the note that a started, 60, although the same key would now play 72.
    EXPECT_EQ(keys.release('a'), (Message{0x80, 60, 0}));
    // These presses count without a release between them. From 72, four reach 120 and the rest
    // change nothing.
    for (int i = 0; i < 9; ++i) keys.press('x');
    EXPECT_EQ(keys.lowest_note(), 120);
    // The key y lies 8 semitones above the lowest note, which makes 128; g lies 7 above and gives
    // 127, the last valid note.
    EXPECT_FALSE(keys.press('y')) << "above the highest MIDI note";
    EXPECT_EQ(keys.press('g'), (Message{0x90, 127, 80}));
    // Steps of 20 from 80 would pass zero. The velocity stops at 1 because MIDI reads a note-on
    // with velocity 0 as a note-off.
    for (int i = 0; i < 9; ++i) keys.press('c');
    EXPECT_EQ(keys.velocity(), 1);

    // Losing the keyboard ends every held note once.
    EXPECT_EQ(keys.release_all(), (std::vector<Message>{{0x80, 127, 0}, {0x80, 74, 0}}));
    EXPECT_TRUE(keys.release_all().empty());
}

struct PlayerStateFileTest : testing::Test {
    // A folder of each test process's own: ctest runs the cases side by side.
    std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("player-state-test-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; removing a missing folder
    // is no error.
    void SetUp() override { std::filesystem::remove_all(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(PlayerStateFileTest, KeepsTheSoundAndSetsARefusedOneAside) {
    const morvane_tool::PlayerStateFile file(folder / "deep" / "player.state");
    // A missing file is an ordinary first start and gives an empty result, not an exception.
    EXPECT_FALSE(file.read());
    file.write({1, 2, 3});   // makes the folders
    file.write({4, 5});
    // The shorter second write replaces the first whole, with no byte of it left at the end.
    EXPECT_EQ(*file.read(), (std::vector<std::uint8_t>{4, 5}));
    // Directory order is unspecified, so this name is sure to come first only if the two writes
    // left nothing else beside it.
    EXPECT_EQ(std::filesystem::directory_iterator(folder / "deep")->path().filename(), "player.state");

    // The file moves to a new name beside the old one, so the next read finds nothing while the
    // bytes stay available.
    const std::filesystem::path aside = file.set_aside();
    EXPECT_EQ(aside.filename(), "player.state.refused");
    EXPECT_FALSE(file.read());
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(kept.get(), 4);
}

// A pipe where the file should be would keep the player's start waiting for
// a writer: it is refused instead. The pipe here has a writer that never
// writes, which only closing it ends.
TEST_F(PlayerStateFileTest, APipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
    // SetUp removed the folder, and mkfifo makes no parent folders.
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "player.state";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Opening for both reading and writing succeeds without another process at the other end.
    // While this descriptor is open, a reader of the pipe waits for data instead of seeing its
    // end.
    int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // The read runs on its own thread so that the test can give up on it.
    std::future<std::string> reading = std::async(std::launch::async, [&] {
        try {
            morvane_tool::PlayerStateFile(path).read();
            return std::string("read without an error");
        } catch (const morvane_tool::HostError& e) {
            return std::string(e.what());
        }
    });
    // The failure recorded here does not end the test, because the pipe must still be closed: that
    // lets a waiting read finish, and get() below would otherwise block. The descriptor becomes -1
    // so that it is not closed twice.
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited for the pipe's writer";
        ::close(std::exchange(writer, -1));
    }
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(reading.get(), "\"" + path.string() + "\": not a regular file");
}

} // namespace
