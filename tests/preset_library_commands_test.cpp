// morvane presets list and import in this process, for the Windows build
// (under Wine); the Linux build runs the same commands through the tool in
// presets_tool_test.cpp, also on read-only and full libraries.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <windows.h>

#include "presets/preset_locations.h"
#include "presets_test_library.h"
#include "tools/commands/preset_library_commands.h"

namespace {

using namespace presets_test;

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun list() {
    std::ostringstream out, err;
    const int status = morvane_tool::presets_list(out, err);
    return {status, out.str(), err.str()};
}

// Every entry below root with its size and time of last change.
std::map<fs::path, std::string> tree_of(const fs::path& root) {
    std::map<fs::path, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[entry.path()] = std::to_string(entry.is_directory() ? 0 : entry.file_size()) + " " +
                             std::to_string(entry.last_write_time().time_since_epoch().count());
    return tree;
}

class PresetLibraryCommands : public LibraryTest {};

// Listing writes nothing (no presets.db, no folder), so that it works on a
// library that cannot be written.
TEST_F(PresetLibraryCommands, ListingWritesNothing) {
    const fs::path top = Morvane::presets_folder();
    struct Library {
        const char* what;
        std::function<void()> make;
        std::string listing;
    };
    const Library libraries[] = {
        {"no library yet", [] {}, "/\t\n"},
        {"no presets.db", [&] { touch(top / "Bass" / "Sub.owp"); }, "/\t\nBass\tSub\n"},
        {"presets.db behind the folder",
         [&] {
             write_bytes(Morvane::presets_db_path(), journal(1, {{"/", {"Lead"}}}));
             touch(top / "Lead.owp");
             touch(top / "Pads" / "Glass.owp");
         },
         "/\tLead\nPads\tGlass\n"},
    };
    for (const Library& library : libraries) {
        SCOPED_TRACE(library.what);
        fs::remove_all(Morvane::library_folder());
        library.make();
        const auto before = tree_of(data_folder());
        const ToolRun r = list();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, library.listing);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(tree_of(data_folder()), before);
    }
}

// A pipe's reader waits for its writer: the import refuses one at once.
TEST_F(PresetLibraryCommands, ImportRefusesAPipe) {
    const std::string pipe = "\\\\.\\pipe\\morvane-import-" + std::to_string(test_process::current_id());
    const HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                             4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << ::GetLastError();
    std::ostringstream out, err;
    EXPECT_EQ(morvane_tool::presets_import({pipe}, out, err), 2);
    ::CloseHandle(server);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "morvane: " + brisk::quoted(pipe) + ": not a regular file\n");
}

} // namespace
