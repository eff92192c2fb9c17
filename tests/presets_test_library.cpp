/*
 * Gives the preset tests a library folder of their own and helpers to fill, read and compare it.
 * Static initialisers set environment variables before main, so that the library's paths lead into
 * a temporary folder, which a second process inheriting them shares. LibraryTest empties that
 * folder around each test. The other helpers work on raw bytes, the index and log text, or run a
 * function in a child process without root's rights.
 */
#include "presets_test_library.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "text/path_text.h"

namespace presets_test {

namespace {

// Where the user's data folder is looked up.
#ifdef _WIN32
constexpr const char* kDataFolderVariable = "APPDATA";
#else
constexpr const char* kDataFolderVariable = "XDG_DATA_HOME";
#endif
// Passes the test folder on to second processes, so that they share the library.
constexpr const char* kSharedRootVariable = "MORVANE_PRESETS_TEST_ROOT";

// The process id keeps test runs at the same time apart. The static inside the function is set up
// on first use, so the initialisers below can already call it.
fs::path test_root() {
    static const fs::path root = [] {
        const std::string shared = test_process::environment(kSharedRootVariable);
        if (!shared.empty()) return brisk::path_of_utf8(shared);
        return fs::temp_directory_path() / ("morvane-presets-test-" + std::to_string(test_process::current_id()));
    }();
    return root;
}

// Set before main, so the library's locations, computed once per process,
// land in the test folder.
const bool kDataHomeSet = [] {
    test_process::set_environment(kSharedRootVariable, brisk::utf8_of(test_root()));
    test_process::set_environment(kDataFolderVariable, brisk::utf8_of(test_root() / "data"));
    return true;
}();

class RemoveTestRoot final : public testing::Environment {
public:
    void TearDown() override { fs::remove_all(test_root()); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here does.
testing::Environment* const kCleanUp = testing::AddGlobalTestEnvironment(new RemoveTestRoot);

} // namespace

fs::path data_folder() { return test_root() / "data"; }
fs::path scratch_folder() { return test_root() / "scratch"; }

void LibraryTest::SetUp() {
    ASSERT_TRUE(kDataHomeSet && kCleanUp);
    // Checked before anything is deleted or created: the library must really point into the test
    // folder.
    ASSERT_EQ(Morvane::library_folder(), data_folder() / "morvane");
    fs::remove_all(test_root());
    fs::create_directories(data_folder());
    fs::create_directories(scratch_folder());
}

void LibraryTest::TearDown() { fs::remove_all(test_root()); }

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The four bytes are enough for the scan to list the file, but not for a load to accept it.
void touch(const fs::path& path) { write_bytes(path, {0x62, 0x60, 0x43, 0x2A}); }

Morvane::FolderMap index_of(Morvane::Database& db) {
    // The map is copied while the lock is held, so the caller can compare it without the lock.
    std::lock_guard guard(db.lock());
    return db.presets();
}

std::vector<std::uint8_t> journal(std::uint32_t revision, const Morvane::FolderMap& snapshot,
                                  const std::vector<Morvane::Op>& ops) {
    std::vector<std::uint8_t> bytes = Morvane::encode_snapshot(revision, snapshot);
    for (const Morvane::Op& op : ops) Morvane::append_op_record(bytes, op);
    return bytes;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The part must not be empty,
// or the search would never move on.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

std::vector<std::string> as_second_process(const std::vector<std::string>& role) {
    std::vector<std::string> arguments{kSecondProcessFlag};
    arguments.insert(arguments.end(), role.begin(), role.end());
    return arguments;
}

#ifndef _WIN32
std::string run_unprivileged(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    // Text still buffered would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        ::close(pipe_fds[0]);
        constexpr uid_t kNobody = 65534;
        // Groups and group id go before the user id, because after setuid the process may no
        // longer change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(pipe_fds[1], result.data() + done, result.size() - done);
            if (n <= 0) ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string result;
    char buffer[4096];
    // Reads to the end before waiting, since a child with more text than the pipe holds would
    // otherwise block forever.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    // Shows the raw wait status, so exit code 3 reads as 768 on Linux.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed with status " + std::to_string(status);
    return result;
}

#endif

} // namespace presets_test
