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

// Least significant byte first, whatever the machine's own order: 257, which is 0x101, becomes 01
// 01 00 00.
Bytes u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// The length in bytes comes first and no terminator follows, so str("Sub") takes 4 + 3 = 7 bytes.
// A zero byte inside the string is kept.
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
    // The names are listed out of order on purpose, since the expected bytes have them sorted.
    // "Pads" shows that a folder without presets still gets its record, with a count of 0.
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
    // An operation is one opcode byte and two strings: 1 + (4 + 4) + (4 + 3) = 16 bytes. The add
    // is opcode 0.
    EXPECT_EQ(Bytes(file.end() - 16, file.end()), cat({Bytes{0}, str("Bass"), str("Sub")}));
    Morvane::append_op_record(file, {Op::kAdd, "/", "Lead"});       // already there
    Morvane::append_op_record(file, {Op::kRemove, "/", "Lead"});
    Morvane::append_op_record(file, {Op::kRemove, "Gone", "X"});    // the folder appears, empty

    const IndexFileContents read = Morvane::parse_index_file(file);
    EXPECT_EQ(read.status, Status::Complete);
    EXPECT_EQ(read.revision, 3u);
    // Every record counts, also the add of a preset that was already there and the removal of one
    // that never was.
    EXPECT_EQ(read.op_count, 4u);
    EXPECT_EQ(read.presets, (FolderMap{{"/", {}}, {"Bass", {"Sub"}}, {"Gone", {}}}));
}

// Each file is read up to the first record that does not fit (records
// before it stand), or not at all when a record cannot be trusted; nothing
// is ever made up from missing bytes.
TEST(PresetIndexFormat, DamagedFilesAreReadSafely) {
    struct Case {
        const char* what;
        Bytes bytes;
        Status status;
        FolderMap presets;
        // For a cut record this is where the record starts, not where the bytes run out. For a bad
        // value it is just behind that value: an unknown opcode at byte 41 gives 42, and a length
        // that is too long gives 46, after the opcode and four length bytes.
        std::size_t end;   // where reading stopped
        // Counts entries that were read whole but name nothing valid. They are skipped, and
        // reading goes on behind them.
        std::size_t left_out = 0;
        std::uint32_t bad_value = 0;
    };
    // revision, count, "/" with "Lead" (25 bytes), then the operation Bass/Sub (16 bytes).
    const Bytes good = journal(9, {{"/", {"Lead"}}}, {{Op::kAdd, "Bass", "Sub"}});
    const FolderMap all{{"/", {"Lead"}}, {"Bass", {"Sub"}}};
    const Bytes two_folders = journal(9, {{"/", {"Lead"}}, {"Bass", {"Sub"}}});
    // A cut keeps the records before it, while an unknown opcode or an overlong string empties the
    // whole result. A folder record counts only as a whole, with all its names. Of 13 zeros after
    // byte 41, nine form one record that is left out, so reading ends at 50 with four bytes that
    // fit no record. Lengths up to 256 are accepted, 257 is not.
    const Case cases[] = {
        {"empty", {}, Status::NoRevision, {}, 0},
        {"three bytes", {1, 0, 0}, Status::NoRevision, {}, 0},
        {"revision only", u32(9), Status::CutOff, {}, 4},
        {"cut in the folder count", cat({u32(9), {1, 0}}), Status::CutOff, {}, 4},
        {"cut in the folder name", cat({u32(9), u32(1), u32(4), {'B', 'a'}}), Status::CutOff, {}, 8},
        {"cut in a name: the whole folder record goes", cat({u32(9), u32(1), str("/"), u32(1), u32(4), {'L'}}),
         Status::CutOff, {}, 8},
        {"cut in the second folder record", Bytes(two_folders.begin(), two_folders.end() - 2), Status::CutOff,
         {{"/", {"Lead"}}}, 25},
        {"more folders counted than present", cat({u32(9), u32(3), str("/"), u32(0)}), Status::CutOff, {{"/", {}}}, 17},
        {"counts far beyond the data", cat({u32(9), u32(0xFFFFFFFF), str("/"), u32(0xFFFFFFFF)}), Status::CutOff, {}, 8},
        {"cut in an operation", Bytes(good.begin(), good.end() - 3), Status::CutOff, {{"/", {"Lead"}}}, 25},
        {"an opcode alone", cat({good, Bytes{0}}), Status::CutOff, all, 41},
        {"an operation without its name", cat({good, Bytes{0}, str("Pads"), Bytes{3, 0}}), Status::CutOff, all, 41},
        // A file system may leave zeros where an append was lost: each nine
        // are a record naming no folder and no preset.
        {"zeros after the journal", cat({good, Bytes(18, 0)}), Status::Complete, all, 59, 2},
        {"zeros cut short", cat({good, Bytes(13, 0)}), Status::CutOff, all, 50, 1},
        // Older versions wrote such phantoms back into the snapshot.
        {"empty names in the snapshot", cat({u32(9), u32(2), str(""), u32(0), str("/"), u32(2), str(""), str("Lead")}),
         Status::Complete, {{"/", {"Lead"}}}, 37, 2},
        {"names no save or scan makes",
         journal(9, {{"/", {}}}, {{Op::kAdd, "../x", "A"}, {Op::kAdd, "/", "a/b"}, {Op::kAdd, "Bass//Dark", "B"},
                                  {Op::kAdd, "Bass", std::string("x\0y", 3)}, {Op::kAdd, "Bass/Dark", "Sub"}}),
         Status::Complete, {{"/", {}}, {"Bass/Dark", {"Sub"}}}, 101, 4},
        {"unknown opcode", cat({good, Bytes{2}, str("/"), str("X")}), Status::UnknownOpcode, {}, 42, 0, 2},
        {"string of 257 bytes", cat({u32(9), u32(1), u32(257), Bytes(257, 'a'), u32(0)}), Status::StringTooLong, {},
         12, 0, 257},
        {"operation string of 4 GB", cat({good, Bytes{0}, u32(0xFFFFFFFF)}), Status::StringTooLong, {}, 46, 0,
         0xFFFFFFFF},
        {"string of 256 bytes", cat({u32(9), u32(1), str(std::string(256, 'a')), u32(0)}), Status::Complete,
         {{std::string(256, 'a'), {}}}, 272},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexFileContents read = Morvane::parse_index_file(c.bytes);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.presets, c.presets);
        EXPECT_EQ(read.end, c.end);
        EXPECT_EQ(read.left_out, c.left_out);
        EXPECT_EQ(read.bad_value, c.bad_value);
        // Reading to the end is not enough to be clean: a file with entries left out is Complete
        // and still not clean.
        EXPECT_EQ(read.clean(), c.status == Status::Complete && c.left_out == 0);
    }

    // Every prefix of a good file holds a part of its entries and nothing
    // else; a prefix ending between records reads clean.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        SCOPED_TRACE(n);
        const IndexFileContents read = Morvane::parse_index_file(std::span(good.data(), n));
        if (n < 4) {
            EXPECT_EQ(read.status, Status::NoRevision);
            continue;
        }
        // Only two lengths end between records: 25, after the snapshot, and 41, after the
        // operation. Four bytes hold the revision but no folder count, so that prefix is cut off
        // already.
        EXPECT_EQ(read.status, n == 25 || n == 41 ? Status::Complete : Status::CutOff);
        const FolderMap lead{{"/", {"Lead"}}};
        // Below 25 bytes even "/" is missing although its name may be complete, because its record
        // still lacks a preset. From 25 to 40 the snapshot stands alone, and at 41 Bass/Sub joins
        // it.
        EXPECT_EQ(read.presets, n < 25 ? FolderMap() : n < 41 ? lead : all);
    }
}

TEST(PresetIndexFormat, DamageIsDescribedWithTheByteWhereReadingStopped) {
    const Bytes good = journal(9, {{"/", {"Lead"}}}, {{Op::kAdd, "Bass", "Sub"}});
    EXPECT_EQ(Morvane::describe_damage(Morvane::parse_index_file(good)), "");
    // Three bytes fewer leave 38, which cuts the operation that starts at byte 25. The text names
    // that start, not byte 38.
    EXPECT_EQ(Morvane::describe_damage(Morvane::parse_index_file(std::span(good.data(), good.size() - 3))),
              "presets.db is cut off in the record at byte 25: reading stops there, the records before it stand\n");
    // Nine zeros are exactly one record with two empty strings, so the file reads to its end and
    // only the entry left out is reported.
    EXPECT_EQ(Morvane::describe_damage(Morvane::parse_index_file(cat({good, Bytes(9, 0)}))),
              "presets.db: left out 1 entries that name no valid folder or preset\n");
    // One byte over the limit is enough. The size alone decides the status here, whatever the
    // bytes would have meant, and nothing of the file may be used.
    Bytes huge(Morvane::kMaxIndexFileBytes + 1, 0);
    const IndexFileContents too_large = Morvane::parse_index_file(huge);
    EXPECT_EQ(too_large.status, Status::TooLarge);
    EXPECT_FALSE(too_large.usable());
    EXPECT_EQ(Morvane::describe_damage(too_large), "presets.db is larger than 64 MiB: not read\n");
}

} // namespace
