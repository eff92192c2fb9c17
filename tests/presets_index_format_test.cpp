// presets.db byte for byte: snapshots, journal replay and damaged files.
#include <gtest/gtest.h>

#include "presets/preset_index_format.h"
#include "presets_test_library.h"

namespace {

using Morvane::FolderMap;
using Morvane::IndexFileContents;
using Morvane::Op;
using presets_test::journal;
using Status = IndexFileContents::Status;
using Bytes = std::vector<std::uint8_t>;

Bytes u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes str(const std::string& s) {
    Bytes b = u32(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(PresetIndexFormat, SnapshotIsWrittenFieldByFieldInByteOrder) {
    const FolderMap presets{{"/", {"alpha", "Zed"}}, {"Bass/Dark", {"Sub"}}, {"Pads", {}}};
    // Upper-case Z sorts before lower-case a; "/" (0x2F) before letters.
    const Bytes expected = cat({u32(7), u32(3),                                    //
                                str("/"), u32(2), str("Zed"), str("alpha"),         //
                                str("Bass/Dark"), u32(1), str("Sub"),               //
                                str("Pads"), u32(0)});
    EXPECT_EQ(Morvane::encode_snapshot(7, presets), expected);

    const IndexFileContents read = Morvane::parse_index_file(expected);
    EXPECT_EQ(read.status, Status::Complete);
    EXPECT_EQ(read.revision, 7u);
    EXPECT_EQ(read.presets, presets);
    EXPECT_EQ(read.op_count, 0u);
}

TEST(PresetIndexFormat, JournalIsReplayedOverTheSnapshot) {
    Bytes file = journal(3, {{"/", {"Lead"}}});
    Morvane::append_op_record(file, {Op::kAdd, "Bass", "Sub"});
    EXPECT_EQ(Bytes(file.end() - 16, file.end()), cat({Bytes{0}, str("Bass"), str("Sub")}));
    Morvane::append_op_record(file, {Op::kAdd, "/", "Lead"});       // already there
    Morvane::append_op_record(file, {Op::kRemove, "/", "Lead"});
    Morvane::append_op_record(file, {Op::kRemove, "Gone", "X"});    // the folder appears, empty

    const IndexFileContents read = Morvane::parse_index_file(file);
    EXPECT_EQ(read.status, Status::Complete);
    EXPECT_EQ(read.revision, 3u);
    EXPECT_EQ(read.op_count, 4u);
    EXPECT_EQ(read.presets, (FolderMap{{"/", {}}, {"Bass", {"Sub"}}, {"Gone", {}}}));
}

TEST(PresetIndexFormat, DamagedFilesAreReadSafely) {
    struct Case {
        const char* what;
        Bytes bytes;
        Status status;
        FolderMap presets;
        std::uint32_t bad_value = 0;
    };
    const Bytes good = journal(9, {{"/", {"Lead"}}}, {{Op::kAdd, "Bass", "Sub"}});
    const Case cases[] = {
        {"empty", {}, Status::NoRevision, {}},
        {"three bytes", {1, 0, 0}, Status::NoRevision, {}},
        {"revision only", u32(9), Status::Complete, {}},
        // A count or length cut short reads as 0, a string cut short as empty.
        {"cut in the folder count", cat({u32(9), {1, 0}}), Status::Complete, {}},
        {"cut in the folder name", cat({u32(9), u32(1), u32(4), {'B', 'a'}}), Status::Complete, {{"", {}}}},
        {"cut in a name", cat({u32(9), u32(1), str("/"), u32(1), u32(4), {'L'}}), Status::Complete, {{"/", {""}}}},
        {"cut in an operation", Bytes(good.begin(), good.end() - 3), Status::Complete, {{"/", {"Lead"}}, {"Bass", {""}}}},
        {"counts far beyond the data", cat({u32(9), u32(0xFFFFFFFF), str("/"), u32(0xFFFFFFFF)}), Status::Complete,
         {{"/", {""}}, {"", {}}}},
        {"unknown opcode", cat({good, Bytes{2}, str("/"), str("X")}), Status::UnknownOpcode, {}, 2},
        {"string of 257 bytes", cat({u32(9), u32(1), u32(257), Bytes(257, 'a'), u32(0)}), Status::StringTooLong, {}, 257},
        {"operation string of 4 GB", cat({good, Bytes{0}, u32(0xFFFFFFFF)}), Status::StringTooLong, {}, 0xFFFFFFFF},
        {"string of 256 bytes", cat({u32(9), u32(1), str(std::string(256, 'a')), u32(0)}), Status::Complete,
         {{std::string(256, 'a'), {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexFileContents read = Morvane::parse_index_file(c.bytes);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.presets, c.presets);
        EXPECT_EQ(read.bad_value, c.bad_value);
    }
    // Every prefix of a good file reads without error.
    for (std::size_t n = 4; n <= good.size(); ++n)
        EXPECT_EQ(Morvane::parse_index_file(std::span(good.data(), n)).status, Status::Complete) << n;
}

} // namespace
