// The folder scan that rebuilds the index: which files and folders count.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "presets/preset_locations.h"
#include "presets_test_library.h"

namespace {

using Morvane::Database;
using Morvane::FolderMap;
using namespace presets_test;

class PresetScan : public LibraryTest {};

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
    EXPECT_NE(log.err().find("Skipping " + long_name + "\n"), std::string::npos);
    EXPECT_NE(log.err().find("Skipping " + std::string(250, 'f') + "/deeper\n"), std::string::npos);
}

} // namespace
