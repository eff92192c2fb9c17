// The preset tests' main: runs the tests, or, started by one of them as a
// second process (presets_test::as_second_process), plays one role on the
// same library and tells how it went through its exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/file.h"
#include "platform/system_error.h"
#include "presets/preset_locations.h"
#include "presets_test_library.h"

namespace {

using namespace presets_test;
using Arguments = std::vector<std::string>;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// Opens a file of the scratch folder that the first process holds open:
// succeeds when the open is refused as a sharing violation.
int open_held_file(const Arguments& args) {
    if (args.size() != 1) return kBadArguments;
    brisk::File other;
    return platform::is_sharing_violation(other.try_open(scratch_folder() / args[0], brisk::OpenMode::ReadWrite))
               ? kSucceeded
               : kFailed;
}

// Saves presets PREFIX0 .. PREFIX<COUNT - 1> at the top: each file, then
// its entry, written to presets.db before the next.
int save_presets(const Arguments& args) {
    if (args.size() != 2) return kBadArguments;
    const int presets = std::atoi(args[1].c_str());
    Morvane::Database db;
    if (!db.wait_for_scan().empty()) return kFailed;
    for (int i = 0; i < presets; ++i) {
        const std::string name = args[0] + std::to_string(i);
        touch(Morvane::presets_folder() / (name + ".owp"));
        db.add_preset("/", name);
        if (!db.wait_until_written().empty()) return kFailed;
    }
    return kSucceeded;
}

// A database's whole life with nothing but the standard streams to report to.
int database_life(const Arguments& args) {
    if (!args.empty()) return kBadArguments;
    bool ok = false;
    {
        Morvane::Database db;
        ok = db.wait_for_scan().empty();
        db.add_preset("/", "Child");
        ok = ok && db.wait_until_written().empty();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return ok ? kSucceeded : kFailed;
}

const std::map<std::string, std::function<int(const Arguments&)>> kRoles{
    {"open-held-file", open_held_file},
    {"save-presets", save_presets},
    {"database-life", database_life},
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == kSecondProcessFlag) {
        const auto role = kRoles.find(argv[2]);
        return role == kRoles.end() ? kBadArguments : role->second(Arguments(argv + 3, argv + argc));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
