// The Windows build reads MIDI files with this tree's own reader, the Linux
// build with portSMF: both must make the same performance of a file.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/smf_cases.h"
#include "tools/formats/midi_file.h"
#include "tools/formats/smf_file.h"

namespace {

using morvane_tool::MidiFile;
using morvane_tool::SmfFile;

// Builds both readers from the same bytes and compares them event by event, then through the tempo
// map. The comparisons are exact, with no tolerance, so the two readers must agree to the last bit
// of every time and value checked here.
void expect_same_reading(const std::vector<char>& bytes, const std::string& name) {
    const MidiFile reference(bytes, name);
    const SmfFile own(bytes, name);
    // The loop indexes both lists with one counter, so unequal sizes must stop here. The stop
    // leaves only this function, and the caller goes on with its next case.
    ASSERT_EQ(own.events().size(), reference.events().size());
    for (std::size_t i = 0; i < own.events().size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const auto& a = own.events()[i];
        const auto& b = reference.events()[i];
        EXPECT_EQ(a.seconds, b.seconds);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.channel, b.channel);
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.value, b.value);
    }
    for (double s : {0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.3, 2.0, 7.5}) {
        EXPECT_EQ(own.beat_at(s), reference.beat_at(s)) << "at " << s << " s";
        EXPECT_EQ(own.tempo_at(s), reference.tempo_at(s)) << "at " << s << " s";
    }
}

TEST(SmfFileAgainstPortSmf, SamePerformanceOfEveryCase) {
    for (const smf_cases::Case& c : smf_cases::valid_cases()) {
        // A case marked as read differently by portSMF is skipped here; the reader's own test
        // still checks it against its expected events.
        if (!c.portsmf_agrees) continue;
        SCOPED_TRACE(c.name);
        expect_same_reading(c.file, c.name);
    }
}

TEST(SmfFileAgainstPortSmf, SamePerformanceOfTheRenderFixture) {
    const std::string path = std::string(MORVANE_FIXTURES) + "/tiny.mid";
    std::ifstream in(path, std::ios::binary);
    // An unopened stream would give an empty byte vector, and the failure would then look like a
    // reader's error instead of naming the path.
    ASSERT_TRUE(in) << path;
    expect_same_reading(std::vector<char>((std::istreambuf_iterator<char>(in)), {}), path);
}

TEST(SmfFileAgainstPortSmf, BothRefuseTheBrokenFiles) {
    for (const smf_cases::BadCase& c : smf_cases::bad_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(SmfFile(c.file, c.name), morvane_tool::MidiError);
        EXPECT_THROW(MidiFile(c.file, c.name), morvane_tool::MidiError);
    }
}

} // namespace
