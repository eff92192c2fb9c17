// The shared preset index: loading presets.db, appending, merging with other
// processes, the file thread's retries and its listeners.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "files/file.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets_test_library.h"
#include "text/path_text.h"

namespace {

using Morvane::Database;
using Morvane::FolderMap;
using Morvane::Op;
using namespace presets_test;

class PresetDatabase : public LibraryTest {};

TEST_F(PresetDatabase, WithoutAnIndexFileTheFirstScanWritesRevisionOne) {
    {
        Database db;
        EXPECT_EQ(db.wait_for_scan(), "");
        EXPECT_EQ(index_of(db), (FolderMap{{"/", {}}}));
    }
    EXPECT_TRUE(fs::is_directory(Morvane::presets_folder()));
    EXPECT_EQ(read_bytes(Morvane::presets_db_path()), journal(1, {{"/", {}}}));
    // A missing index is every new user's first start, not an error.
    EXPECT_EQ(log.err(), "");
    EXPECT_EQ(log.out().rfind("New Database\nOpen DB at " + brisk::quoted(Morvane::presets_db_path().string()) +
                                  "\nFinished reading presets.db. Revision is now 0\n",
                              0),
              0u)
        << log.out();
    EXPECT_NE(log.out().find("Presets updated from filesystem\n"), std::string::npos);
    EXPECT_NE(log.out().find("Quitting\n"), std::string::npos);
}

TEST_F(PresetDatabase, LoadReplaysCompactsOrRejectsTheJournal) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string revision_line;   // after the load
        std::string compaction_line;
        std::string error;
        std::uint32_t after_scan;    // the scan writes one above the file's revision
    };
    std::vector<Op> ten, eleven;
    for (int i = 0; i < 11; ++i) (i < 10 ? ten : eleven).push_back({Op::kAdd, "/", std::string("P").append(std::to_string(i))});
    eleven.insert(eleven.begin(), ten.begin(), ten.end());
    const Case cases[] = {
        {"empty file", {}, "Revision is now 0", "", "", 1},
        {"ten operations", journal(5, {{"/", {}}}, ten), "Revision is now 5", "", "", 6},
        {"eleven operations", journal(5, {{"/", {}}}, eleven), "Revision is now 5",
         "11 ops detected in presets.db => overwriting by snapshot\n", "", 6},
        {"unknown opcode", journal(5, {{"/", {"X"}}}, {{2, "/", "Y"}}), "Revision is now 0", "",
         "Unknown opcode 2\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Morvane::library_folder());
        write_bytes(Morvane::presets_db_path(), c.file);
        CapturedLog case_log;
        {
            Database db;
            EXPECT_EQ(db.wait_for_scan(), "");
        }
        EXPECT_NE(case_log.out().find(c.revision_line + "\n"), std::string::npos) << case_log.out();
        EXPECT_EQ(case_log.out().find(" ops detected") != std::string::npos, !c.compaction_line.empty());
        if (!c.compaction_line.empty()) {
            EXPECT_NE(case_log.out().find(c.compaction_line), std::string::npos);
        }
        EXPECT_EQ(case_log.err(), c.error);
        // The scan rebuilds the index from the folder.
        EXPECT_EQ(read_bytes(Morvane::presets_db_path()), journal(c.after_scan, {{"/", {}}}));
    }
}

TEST_F(PresetDatabase, AddedPresetsAreAppendedEvenWhenTheLastHolderQuitsAtOnce) {
    {
        Database db;
        ASSERT_EQ(db.wait_for_scan(), "");
        db.add_preset("/", "INIT");
        db.add_preset("Bass", std::string(64, 'x'));   // longer than a scan would take
        db.add_preset("Bass", "Sub");
        db.add_preset("Bass", "Sub");
        {
            std::lock_guard guard(db.lock());
            EXPECT_EQ(db.revision(), 2u);
            EXPECT_EQ(db.presets(), (FolderMap{{"/", {}}, {"Bass", {"Sub"}}}));
        }
        db.add_preset("Bäss", "Ümläut");
    }
    EXPECT_EQ(read_bytes(Morvane::presets_db_path()),
              journal(3, {{"/", {}}}, {{Op::kAdd, "Bass", "Sub"}, {Op::kAdd, "Bäss", "Ümläut"}}));
    EXPECT_EQ(count(log.out(), "Adding Bass - Sub\n"), 2u);
    EXPECT_EQ(count(log.out(), "Adding"), 3u);
    EXPECT_EQ(log.err(), "Skipping Bass - " + std::string(64, 'x') + "\n");
}

TEST_F(PresetDatabase, AnotherProcessesWritesAreMergedNotLost) {
    // Two databases in one process stand for two processes sharing the file;
    // each one's appends move the file ahead of the other's view.
    Database a;
    ASSERT_EQ(a.wait_for_scan(), "");
    Database b;
    ASSERT_EQ(b.wait_for_scan(), "");
    struct Step {
        Database& db;
        const char* folder;
        const char* name;
    };
    const Step steps[] = {{a, "/", "FromA"}, {b, "/", "FromB"}, {a, "Pads", "AgainA"}, {b, "Pads", "AgainB"}};
    FolderMap all{{"/", {}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.db.add_preset(step.folder, step.name);
        ASSERT_EQ(step.db.wait_until_written(), "");
        all[step.folder].insert(step.name);
        EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets, all);
        // The writer has picked up the other's entries on the way.
        EXPECT_EQ(index_of(step.db), all);
    }
    EXPECT_GE(count(log.out(), "presets.db was updated externally, merging\n"), 1u);
}

// The same with a real second process, both saving at once: each waits its
// turn for presets.db and merges the other's entries before writing.
TEST_F(PresetDatabase, TwoProcessesSavingAtOnceLoseNoEntry) {
    constexpr int kEach = 25;
    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    test_process::SecondProcess other(as_second_process({"save-presets", "Theirs", std::to_string(kEach)}));
    FolderMap all{{"/", {}}};
    for (int i = 0; i < kEach; ++i) {
        const std::string name = std::string("Mine").append(std::to_string(i));
        touch(Morvane::presets_folder() / (name + ".owp"));   // the file first, as a save does
        db.add_preset("/", name);
        ASSERT_EQ(db.wait_until_written(), "");
        all["/"].insert(name);
        all["/"].insert(std::string("Theirs").append(std::to_string(i)));
    }
    ASSERT_EQ(other.wait(), 0);
    ASSERT_EQ(db.wait_until_written(), "");
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets, all);
}

// A preset file as a save leaves it, then its entry.
void save(Database& db, const std::string& folder, const std::string& name) {
    touch(Morvane::presets_folder() / (folder == "/" ? "" : folder) / (name + ".owp"));
    db.add_preset(folder, name);
}

#ifndef _WIN32
std::string run_tool(const std::string& args) {
    const std::string command = "XDG_DATA_HOME='" + data_folder().string() + "' " + MORVANE_TOOL_PATH + " " + args +
                                " > /dev/null 2> '" + (scratch_folder() / "tool.err").string() + "'";
    const int status = std::system(command.c_str());
    const std::vector<std::uint8_t> err = read_bytes(scratch_folder() / "tool.err");
    return status == 0 ? "" : "status " + std::to_string(status) + ": " + std::string(err.begin(), err.end());
}

// Another process's entry stays when presets.db went missing in between: a
// write never puts this process's memory over the file.
TEST_F(PresetDatabase, AnEntryOfAnotherProcessSurvivesTheLossOfTheIndexFile) {
    const fs::path lead = scratch_folder() / "Lead1.owp";
    ASSERT_EQ(run_tool("preset init '" + lead.string() + "'"), "");
    Database b;
    ASSERT_EQ(b.wait_for_scan(), "");
    FolderMap expected{{"/", {}}, {"B", {}}, {"Imported", {"Lead1"}}};
    for (int i = 1; i <= 5; ++i) {
        save(b, "B", "P" + std::to_string(i));
        expected["B"].insert("P" + std::to_string(i));
    }
    ASSERT_EQ(b.wait_until_written(), "");
    {
        std::lock_guard guard(b.lock());
        EXPECT_EQ(b.revision(), 6u);
    }
    fs::remove(Morvane::presets_db_path());
    ASSERT_EQ(run_tool("presets import '" + lead.string() + "' --folder Imported"), "");
    save(b, "B", "P6");
    expected["B"].insert("P6");
    ASSERT_EQ(b.wait_until_written(), "");

    EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets, expected);
    EXPECT_EQ(index_of(b), expected);
}
#endif

// A file that cannot be appended to is rebuilt from the folder, which holds
// every preset any process saved, not from what this process remembers.
TEST_F(PresetDatabase, AMissingOrDamagedIndexIsRebuiltFromTheFolder) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        std::string message;   // on standard error
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& db) { fs::remove(db); }, ""},
        {"emptied", [](const fs::path& db) { fs::resize_file(db, 0); }, ""},
        {"cut off in its last record",
         [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) - 3); }, "cut off in the record at byte"},
        {"an unknown operation",
         [](const fs::path& db) {
             std::vector<std::uint8_t> bytes = read_bytes(db);
             bytes.insert(bytes.end(), {7, 0, 0, 0, 0, 0, 0, 0, 0});
             write_bytes(db, bytes);
         },
         "Unknown opcode 7\n"},
        {"zeros at its end", [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) + 9); },
         "left out 1 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Morvane::library_folder());
        CapturedLog case_log;
        Database db;
        ASSERT_EQ(db.wait_for_scan(), "");
        save(db, "/", "Mine");
        ASSERT_EQ(db.wait_until_written(), "");
        // Another process saved this one; its entry is in the damaged part.
        touch(Morvane::presets_folder() / "Pads" / "Theirs.owp");
        c.damage(Morvane::presets_db_path());

        save(db, "/", "Next");
        ASSERT_EQ(db.wait_until_written(), "");
        const FolderMap expected{{"/", {"Mine", "Next"}}, {"Pads", {"Theirs"}}};
        const Morvane::IndexFileContents file = Morvane::parse_index_file(read_bytes(Morvane::presets_db_path()));
        EXPECT_TRUE(file.clean());
        EXPECT_EQ(file.presets, expected);
        EXPECT_EQ(index_of(db), expected);
        EXPECT_NE(case_log.err().find("presets.db cannot be appended to => rebuilding it from the presets folder\n"),
                  std::string::npos)
            << case_log.err();
        EXPECT_NE(case_log.err().find(c.message), std::string::npos) << case_log.err();
    }
}

// The journal stays short without waiting for the next start: a write that
// would make it longer than ten records writes a snapshot instead, and the
// revision still rises by one per entry.
TEST_F(PresetDatabase, ALongJournalIsCompactedWhenItIsWritten) {
    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    FolderMap expected{{"/", {}}};
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        save(db, "/", name);
        expected["/"].insert(name);
        ASSERT_EQ(db.wait_until_written(), "");
        const Morvane::IndexFileContents file = Morvane::parse_index_file(read_bytes(Morvane::presets_db_path()));
        EXPECT_TRUE(file.clean());
        EXPECT_EQ(file.presets, expected);
        EXPECT_EQ(file.revision, 2u + static_cast<std::uint32_t>(i));
        // Ten appended records at most, then a snapshot.
        EXPECT_EQ(file.op_count, i < 10 ? static_cast<std::size_t>(i + 1) : static_cast<std::size_t>(i - 10));
    }
    EXPECT_EQ(count(log.out(), "11 ops in presets.db => overwriting by snapshot\n"), 1u);
}

TEST_F(PresetDatabase, AWriteThatFindsTheFileBusyIsRetriedWithoutLosingTheOperation) {
    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    {
        brisk::File held(Morvane::presets_db_path(), brisk::OpenMode::ReadWrite);
        db.add_preset("/", "Patient");
        while (log.err().find(std::string("Error writing presets.db: ") + kFileBusy + "\n") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(db.wait_until_written(), "");
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets,
              (FolderMap{{"/", {"Patient"}}}));
}

TEST_F(PresetDatabase, AScanListsTheFolderOnlyWhileItHoldsTheIndexFile) {
    // Otherwise a preset another process adds between the listing and the
    // snapshot would be overwritten.
    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    {
        brisk::File held(Morvane::presets_db_path(), brisk::OpenMode::ReadWrite);
        const std::size_t listings = count(log.out(), "Scanning file system");
        db.rescan_filesystem();
        while (log.err().find(std::string("Error scanning presets folder: ") + kFileBusy + "\n") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(count(log.out(), "Scanning file system"), listings);
        touch(Morvane::presets_folder() / "Added.owp");
    }
    EXPECT_EQ(db.wait_for_scan(), "");
    EXPECT_EQ(index_of(db), (FolderMap{{"/", {"Added"}}}));
}

TEST_F(PresetDatabase, AScanThatKeepsFailingDoesNotHoldUpDestruction) {
    fs::create_directories(Morvane::library_folder());
    touch(Morvane::presets_folder());   // a file where the folder should be
    {
        Database db;
        const std::string error = db.wait_for_scan();
        EXPECT_NE(error.find("directory iterator cannot open directory"), std::string::npos) << error;
        db.add_preset("/", "Still");
        EXPECT_EQ(db.wait_until_written(), "");
    }
    EXPECT_NE(log.err().find(std::string("Error scanning presets folder: filesystem error: directory iterator cannot "
                                         "open directory: ") +
                             kListingNotAFolder + " [" + Morvane::presets_folder().string() + "]\n"),
              std::string::npos)
        << log.err();
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets,
              (FolderMap{{"/", {"Still"}}}));
}

TEST_F(PresetDatabase, OnlyErrorsReachStandardErrorAndNothingReachesStandardOutput) {
    // A host's scan helper reports on its standard output, and a host's log
    // should hold what went wrong, not the library's progress. A second
    // process runs a whole database life, from a first start without
    // presets.db, with its streams going to files.
    const fs::path out_file = scratch_folder() / "child.out";
    const fs::path err_file = scratch_folder() / "child.err";
    touch(Morvane::presets_folder() / "Lead.owp");
    const std::string too_long(64, 'n');
    touch(Morvane::presets_folder() / (too_long + ".owp"));
    test_process::SecondProcess child(as_second_process({"database-life"}), brisk::utf8_of(out_file),
                                      brisk::utf8_of(err_file));
    ASSERT_EQ(child.wait(), 0);

    const std::vector<std::uint8_t> out = read_bytes(out_file);
    EXPECT_EQ(std::string(out.begin(), out.end()), "");
    const std::vector<std::uint8_t> err_bytes = read_bytes(err_file);
    std::string err(err_bytes.begin(), err_bytes.end());
#ifdef _WIN32
    // The standard streams are in text mode there: every line ends in CR LF.
    EXPECT_EQ(count(err, "\n"), count(err, "\r\n"));
    std::erase(err, '\r');
#endif
    EXPECT_EQ(err, "Skipping " + too_long + ": name longer than 63 bytes\n");
}

// An index that is there but cannot be read is worth a line; one that is
// not there yet is not.
TEST_F(PresetDatabase, TheLoadReportsAnIndexItCannotReadButNotAMissingOne) {
#ifdef _WIN32
    const std::string unreadable = kAccessDenied;   // a folder cannot be opened as a file
#else
    const std::string unreadable = "Is a directory";
#endif
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string line;   // what the load writes on standard error
    };
    const Case cases[] = {
        {"missing", [] {}, ""},
        {"a folder", [] { fs::create_directories(Morvane::presets_db_path()); },
         "IOError: " + unreadable + "\nError reading DB file: " + unreadable + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Morvane::library_folder());
        c.make();
        CapturedLog case_log;
        {
            Database db;
            db.wait_for_scan();
        }
        EXPECT_EQ(case_log.err().rfind(c.line, 0), 0u) << case_log.err();
        EXPECT_EQ(case_log.err().find("Error reading DB file") != std::string::npos, !c.line.empty()) << case_log.err();
    }
}

// A host creates instances to scan plug-ins and to open projects: none of
// them may touch the user's index unless the library really changed.
TEST_F(PresetDatabase, AnUnchangedLibraryLeavesTheIndexFileAlone) {
    struct Case {
        const char* what;
        bool appended;   // the file ends in an appended operation, not a bare snapshot
    };
    const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const Case& c : {Case{"snapshot written by a scan", false}, Case{"snapshot and an appended preset", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Morvane::library_folder());
        touch(Morvane::presets_folder() / "Lead.owp");
        touch(Morvane::presets_folder() / "Bass" / "Dark" / "Sub.owp");
        {
            Database db;
            ASSERT_EQ(db.wait_for_scan(), "");
            if (c.appended) {
                touch(Morvane::presets_folder() / "Pads" / "Warm.owp");
                db.add_preset("Pads", "Warm");
                ASSERT_EQ(db.wait_until_written(), "");
            }
        }
        const std::vector<std::uint8_t> before = read_bytes(Morvane::presets_db_path());
        ASSERT_EQ(Morvane::parse_index_file(before).op_count, c.appended ? 1u : 0u);
        // An old time stamp, so that any write shows even within the clock's resolution
        // (as the file system keeps it: Windows' to the second).
        fs::last_write_time(Morvane::presets_db_path(), long_ago);
        const fs::file_time_type stamped = fs::last_write_time(Morvane::presets_db_path());

        {
            Database db;   // a new instance, as in a new process
            ASSERT_EQ(db.wait_for_scan(), "");
            db.rescan_filesystem();   // and a scan on request
            ASSERT_EQ(db.wait_for_scan(), "");
            EXPECT_EQ(index_of(db), Morvane::parse_index_file(before).presets);
        }
        {
            auto shared = Database::shared();
            ASSERT_EQ(shared->wait_for_scan(), "");
        }
        EXPECT_EQ(read_bytes(Morvane::presets_db_path()), before);
        EXPECT_EQ(fs::last_write_time(Morvane::presets_db_path()), stamped);

        // A real change is written, one revision up, for every other process to see.
        touch(Morvane::presets_folder() / "Keys" / "Felt.owp");
        {
            Database db;
            ASSERT_EQ(db.wait_for_scan(), "");
        }
        const Morvane::IndexFileContents after = Morvane::parse_index_file(read_bytes(Morvane::presets_db_path()));
        Morvane::FolderMap expected = Morvane::parse_index_file(before).presets;
        expected["Keys"].insert("Felt");
        EXPECT_EQ(after.presets, expected);
        EXPECT_EQ(after.revision, Morvane::parse_index_file(before).revision + 1);
        EXPECT_NE(fs::last_write_time(Morvane::presets_db_path()), stamped);
    }
}

struct RecordingListener final : Database::IListener {
    explicit RecordingListener(std::vector<int>& calls, int tag) : calls(calls), tag(tag) {}
    void presets_changed() override { calls.push_back(tag); }
    std::vector<int>& calls;
    int tag;
};

TEST_F(PresetDatabase, ListenersHearEveryScanInOrderUntilRemoved) {
    std::vector<int> calls;   // written on the file thread, read after waiting for it
    RecordingListener first(calls, 1), second(calls, 2);
    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    const std::int32_t id1 = db.add_listener(first);
    const std::int32_t id2 = db.add_listener(second);
    EXPECT_EQ(id2, id1 + 1);
    touch(Morvane::presets_folder() / "New.owp");
    db.rescan_filesystem();
    ASSERT_EQ(db.wait_for_scan(), "");
    EXPECT_EQ(index_of(db), (FolderMap{{"/", {"New"}}}));
    db.remove_listener(id1);
    db.remove_listener(12345);   // not registered
    db.rescan_filesystem();
    ASSERT_EQ(db.wait_for_scan(), "");
    db.remove_listener(id2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(PresetDatabase, SharedInstanceLivesWhileAnyoneHoldsIt) {
    auto one = Database::shared();
    auto two = Database::shared();
    EXPECT_EQ(one, two);
    one.reset();
    two.reset();
    auto three = Database::shared();
    three.reset();
    EXPECT_EQ(count(log.out(), "New Database\n"), 2u);
    EXPECT_EQ(count(log.out(), "Quitting\n"), 2u);
}

} // namespace
