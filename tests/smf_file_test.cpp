// This tree's own Standard MIDI File reader, on small files made by hand.
#include <gtest/gtest.h>

#include "tests/smf_cases.h"
#include "tools/formats/smf_file.h"

namespace {

using morvane_tool::MidiError;
using morvane_tool::MidiEvent;
using morvane_tool::SmfFile;

// Seconds may differ by 1e-12 and values by the few last bits that EXPECT_FLOAT_EQ allows; kind,
// channel and key must match exactly. The sizes are asserted first because the loop indexes both
// lists.
void expect_events(const std::vector<MidiEvent>& actual, const std::vector<MidiEvent>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_NEAR(actual[i].seconds, expected[i].seconds, 1e-12);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].channel, expected[i].channel);
        EXPECT_EQ(actual[i].key, expected[i].key);
        EXPECT_FLOAT_EQ(actual[i].value, expected[i].value);
    }
}

TEST(SmfFile, ReadsEveryCaseAsWritten) {
    for (const smf_cases::Case& c : smf_cases::valid_cases()) {
        SCOPED_TRACE(c.name);
        const SmfFile file(c.file, c.name);
        expect_events(file.events(), c.events);
        for (const smf_cases::TimeProbe& t : c.times) {
            EXPECT_NEAR(file.beat_at(t.seconds), t.beat, 1e-12) << "at " << t.seconds << " s";
            EXPECT_NEAR(file.tempo_at(t.seconds), t.tempo, 1e-9) << "at " << t.seconds << " s";
        }
    }
}

TEST(SmfFile, RefusesBrokenFilesWithTheirReason) {
    for (const smf_cases::BadCase& c : smf_cases::bad_cases()) {
        SCOPED_TRACE(c.name);
        try {
            // The object is built only for what its constructor does; reaching the next line means
            // that nothing was thrown.
            SmfFile(c.file, "song.mid");
            ADD_FAILURE() << "read without an error";
        } catch (const MidiError& e) {
            // The message must be the name given to the constructor in quotes, a colon and a
            // blank, then the case's reason, so a changed wording fails here.
            EXPECT_EQ(std::string(e.what()), std::string("\"song.mid\": ") + c.message);
        }
    }
}

TEST(SmfFile, EveryShorterCopyOfAFileIsRefused) {
    // Cutting a valid file anywhere must give an error, never a crash or a silent half.
    const std::vector<char> whole = smf_cases::valid_cases()[3].file;
    // The sizes run from 0 to one less than the whole, so the empty file is tried and the complete
    // one is not. The case cut here must need its very last byte, which matters when the list of
    // cases is reordered.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<char> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(SmfFile(part, "cut.mid"), MidiError) << size << " bytes";
    }
}

} // namespace
