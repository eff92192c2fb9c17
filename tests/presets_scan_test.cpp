// The folder scan that rebuilds the index: which files and folders count.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files/replace_file.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets/preset_scan.h"
#include "presets_test_library.h"

namespace {

using Morvane::Database;
using Morvane::FolderMap;
using namespace presets_test;

class PresetScan : public LibraryTest {};

// A name goes to the disk in the system's own form (UTF-16 on Windows) and
// comes back from the scan as the same UTF-8.
TEST_F(PresetScan, ANonAsciiPresetSavedIsFoundAgain) {
    const std::string folder = "Pads/\u00C9t\u00E9";      // Été
    const std::string name = "\u00DCn\u00EFcode \U0001F3B9";   // Ünïcode and a piano, beyond 16 bits
    const std::optional<fs::path> path = Morvane::preset_path(folder, name);
    ASSERT_TRUE(path);
    fs::create_directories(path->parent_path());
    brisk::replace_file(*path, std::vector<std::uint8_t>{0x62, 0x60, 0x43, 0x2A});

    std::set<fs::path::string_type> on_disk;
    for (const fs::directory_entry& entry : fs::directory_iterator(path->parent_path()))
        on_disk.insert(entry.path().filename().native());
#ifdef _WIN32
    EXPECT_EQ(on_disk, (std::set<std::wstring>{L"\u00DCn\u00EFcode \U0001F3B9.owp"}));
    EXPECT_EQ(path->parent_path().filename().native(), L"\u00C9t\u00E9");
#else
    EXPECT_EQ(on_disk, (std::set<std::string>{"\xC3\x9Cn\xC3\xAF" "code \xF0\x9F\x8E\xB9.owp"}));
#endif

    Database db;
    ASSERT_EQ(db.wait_for_scan(), "");
    EXPECT_EQ(index_of(db), (FolderMap{{"/", {}}, {"Pads", {}}, {folder, {name}}}));
}

#ifndef _WIN32
// The rest lean on FIFOs, links, permissions, names differing only in case
// and paths longer than Windows allows.
TEST_F(PresetScan, TreeFollowsTheFolderAndNameRules) {
    const fs::path top = Morvane::presets_folder();
    const std::string long_name(64, 'n');
    for (const char* file : {"INIT.owp", "init.owp", "Lead.OWP", "Lead.owp.bak", "Äther.owp", ".Hidden.owp",
                             ".hidden/Secret.owp", "Pads/Empty/readme.txt", "Bass/Dark/Sub.owp", "Bass/Dark/INIT.owp",
                             "Keys/Soft/Felt/Upright.owp"})
        touch(top / file);
    touch(top / (long_name + ".owp"));
    fs::create_directories(top / "Pads" / "Nothing");
    ASSERT_EQ(::mkfifo((top / "Pipe.owp").c_str(), 0644), 0);                   // read by nobody
    fs::create_directory_symlink("..", top / "Bass" / "Dark" / "Loop");        // leads back up the tree
    fs::create_directories(top / std::string(250, 'f') / "deeper");          // folder name over 255 bytes
    touch(top / std::string(250, 'f') / "deeper" / "Lost.owp");

    const FolderMap expected{{"/", {"init", "Äther"}},
                             {"Bass", {}},
                             {"Bass/Dark", {"Sub"}},
                             {"Keys", {}},
                             {"Keys/Soft", {}},
                             {"Keys/Soft/Felt", {"Upright"}}};
    {
        Database db;
        ASSERT_EQ(db.wait_for_scan(), "");
        EXPECT_EQ(index_of(db), expected);
    }
    EXPECT_EQ(read_bytes(Morvane::presets_db_path()), journal(1, expected));
    EXPECT_NE(log.out().find("Scanning file system \"" + top.string() + "\" for presets\n"), std::string::npos);
    EXPECT_NE(log.err().find("Skipping " + long_name + ": name longer than 63 bytes\n"), std::string::npos);
    EXPECT_NE(log.err().find("Skipping " + std::string(250, 'f') + "/deeper: name longer than 255 bytes\n"),
              std::string::npos);
    EXPECT_NE(log.err().find("Skipping Bass/Dark/Loop: a link to a folder, which the scan does not follow\n"),
              std::string::npos);
}

std::string shown(const Morvane::ScanResult& result) {
    std::string text;
    for (const auto& [folder, names] : result.presets) {
        text += folder + ":";
        for (const std::string& name : names) text += " " + name;
        text += "\n";
    }
    for (const Morvane::ScanSkip& skip : result.skipped) text += "skipped " + skip.name + ": " + describe(skip) + "\n";
    return text;
}

// Links to folders are not followed, wherever they lead: a link to "/" or
// /usr would walk the disk while presets.db is held, and one inside the
// library would list its presets a second time under another name. Every
// folder the scan leaves out is reported with the system's reason.
TEST_F(PresetScan, ScanStaysInsideTheLibraryAndSaysWhatItSkips) {
    const fs::path top = Morvane::presets_folder();
    touch(top / "Lead.owp");
    touch(top / "Bass" / "Sub.owp");
    touch(top / "Locked" / "Hidden.owp");
    touch(top / "Locked" / "Inner" / "Deep.owp");
    touch(scratch_folder() / "Elsewhere" / "Foreign.owp");
    fs::create_directory_symlink("/", top / "Root");
    fs::create_directory_symlink("/usr", top / "System");
    fs::create_directory_symlink(scratch_folder() / "Elsewhere", top / "Outside");
    fs::create_directory_symlink("Bass", top / "Alias");
    fs::create_symlink(top / "Lead.owp", top / "Bass" / "Linked.owp");   // a link to a file is a preset
    fs::permissions(top / "Locked", fs::perms::none);

    // Run without root's powers, which would list the locked folder anyway.
    const std::string result = run_unprivileged([&] { return shown(Morvane::scan_presets_folder(top)); });
    fs::permissions(top / "Locked", fs::perms::owner_all);

    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = result.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.substr(start, end - start));
    std::sort(lines.begin() + std::min<std::size_t>(2, lines.size()), lines.end());   // skips come in listing order
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/: Lead",
                         "Bass: Linked Sub",
                         "skipped Alias: a link to a folder, which the scan does not follow",
                         "skipped Locked: cannot be listed: Permission denied",
                         "skipped Outside: a link to a folder, which the scan does not follow",
                         "skipped Root: a link to a folder, which the scan does not follow",
                         "skipped System: a link to a folder, which the scan does not follow",
                     }))
        << result;
}

#endif

} // namespace
