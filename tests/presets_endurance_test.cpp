// The preset library under crashes and full disks: a writer killed at any
// moment, with other processes importing at the same time, and a file system
// that has no room left. Whatever completed is in presets.db afterwards,
// nothing that was there is lost, and nothing is invented.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/plugin.h"
#include "files/file.h"
#include "framework/null_host.h"
#include "presets/preset_files.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets_test_library.h"

namespace {

using Morvane::Database;
using Morvane::FolderMap;
using namespace presets_test;

std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(text.substr(start, end - start));
    return lines;
}

std::string text_of(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Forks a process that saves presets into "Killed" one after the other and
// reports each one presets.db holds on the pipe, until it is killed.
pid_t start_writer(int round, int report) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    brisk::set_log_sink(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);   // the library's lines are not wanted here
    Database db;
    for (int i = 0;; ++i) {
        const std::string name = "R" + std::to_string(round) + "-" + std::to_string(i);
        touch(Morvane::presets_folder() / "Killed" / (name + ".owp"));
        db.add_preset("Killed", name);
        if (!db.wait_until_written().empty()) ::_exit(1);
        const std::string line = name + "\n";
        if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
    }
}

// Two shells import presets with the morvane tool, each writing the names it
// completed into its file.
pid_t start_importers(const fs::path& preset, int per_importer) {
    std::string script;
    for (const char* importer : {"A", "B"}) {
        script += "(for i in $(seq " + std::to_string(per_importer) + "); do cp '" + preset.string() + "' '" +
                  (scratch_folder() / importer).string() + "'$i.owp && XDG_DATA_HOME='" + data_folder().string() +
                  "' " + MORVANE_TOOL_PATH + " presets import '" + (scratch_folder() / importer).string() +
                  "'$i.owp --folder Imported >/dev/null 2>&1 && echo " + importer + "$i >> '" +
                  (scratch_folder() / (std::string(importer) + ".done")).string() + "'; done) &\n";
    }
    script += "wait\n";
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// presets.db as it is between two writers: read under its lock, which
// every writer holds for the whole of its change.
Morvane::IndexFileContents held_index() {
    brisk::File file;
    for (int attempt = 0;; ++attempt) {
        const int code = file.try_open(Morvane::presets_db_path(), brisk::OpenMode::Read);
        if (code == 0) break;
        if (code == ENOENT) return {};   // nobody has written one yet
        if (code != EWOULDBLOCK || attempt == 5000) {
            ADD_FAILURE() << "cannot read presets.db: " << std::strerror(code);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Morvane::parse_index_file(file.read_to_end());
}

// Every completed entry is in the index and every entry has its file.
void expect_whole(const Morvane::IndexFileContents& index, const std::set<std::string>& completed) {
    // Empty only when a process died creating the very first one.
    if (index.status == Morvane::IndexFileContents::Status::NoRevision) {
        EXPECT_TRUE(completed.empty()) << "presets.db is empty, but " << completed.size() << " entries were written";
        return;
    }
    ASSERT_TRUE(index.usable()) << static_cast<int>(index.status);
    std::set<std::string> indexed;
    for (const auto& [folder, names] : index.presets)
        for (const std::string& name : names) {
            indexed.insert(folder + "/" + name);
            EXPECT_TRUE(fs::exists(Morvane::presets_folder() / folder / (name + ".owp")))
                << "invented: " << folder << "/" << name;
        }
    for (const std::string& name : completed) EXPECT_TRUE(indexed.count(name)) << "lost: " << name;
}

class PresetLibraryEndurance : public LibraryTest {};

TEST_F(PresetLibraryEndurance, AWriterKilledAtAnyMomentLosesNothingThatCompleted) {
    const fs::path preset = scratch_folder() / "Preset.owp";
    ASSERT_EQ(std::system(("XDG_DATA_HOME='" + data_folder().string() + "' " + MORVANE_TOOL_PATH + " preset init '" +
                           preset.string() + "'")
                              .c_str()),
              0);
    fs::create_directories(Morvane::presets_folder());

    const pid_t importers = start_importers(preset, 6);
    ASSERT_GT(importers, 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    std::mt19937 random(20261214);
    std::set<std::string> completed;
    std::string reported;
    auto collect = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, static_cast<std::size_t>(n));
        for (const std::string& name : lines_of(reported)) completed.insert("Killed/" + name);
        for (const char* importer : {"A", "B"})
            for (const std::string& name : lines_of(text_of(scratch_folder() / (std::string(importer) + ".done"))))
                completed.insert("Imported/" + name);
    };
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t writer = start_writer(round, report[1]);
        ASSERT_GT(writer, 0);
        // Anywhere from its start-up scan to the middle of an append.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        // Whatever the kill interrupted, before any later scan could repair it.
        collect();
        SCOPED_TRACE("after round " + std::to_string(round));
        expect_whole(held_index(), completed);
    }
    ::close(report[1]);
    collect();
    ::close(report[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(importers, &status, 0), importers);
    collect();
    EXPECT_GT(completed.size(), 8u);   // the test did exercise something
    expect_whole(held_index(), completed);

    // A process starting now reads it and tidies up after the killed ones.
    {
        Database db;
        ASSERT_EQ(db.wait_for_scan(), "");
        for (const std::string& name : completed) {
            const auto slash = name.find('/');
            const FolderMap index = index_of(db);
            ASSERT_TRUE(index.count(name.substr(0, slash))) << name;
            EXPECT_TRUE(index.at(name.substr(0, slash)).count(name.substr(slash + 1))) << name;
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(Morvane::library_folder()))
        EXPECT_TRUE(entry.path().filename() == "presets" || entry.path().filename() == "presets.db") << entry.path();
}

// A disk without room: every write fails with the system's reason, and
// presets.db and the preset files stay exactly as they were.
class PresetFilesOnAFullDisk : public LibraryTest {
protected:
    void TearDown() override {
        plugin.reset();
        if (mounted) ::umount2(data_folder().c_str(), MNT_DETACH);
        LibraryTest::TearDown();
    }
    void start_plugin() { plugin = std::make_unique<Morvane::Plugin>(host); }
    void save_as(const fs::path& path) {
        editor.answer = path;
        Morvane::save_preset(*plugin, editor);
    }
    // append_may_fit: a file system that counts whole blocks may still take
    // a record at the end of presets.db.
    void check_nothing_is_lost(const std::function<void()>& fill, const std::function<void()>& free,
                               const std::string& reason, bool append_may_fit);

    struct Editor final : Morvane::PresetEditor {
        fs::path choose_save_file(const std::string&, const fs::path&) override { return answer; }
        fs::path answer;
    } editor;
    qor::NullHost host;
    std::unique_ptr<Morvane::Plugin> plugin;
    bool mounted = false;
};

std::set<std::string> entries_of(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

void PresetFilesOnAFullDisk::check_nothing_is_lost(const std::function<void()>& fill,
                                                   const std::function<void()>& free, const std::string& reason,
                                                   bool append_may_fit) {
    start_plugin();
    Database& db = *plugin->database;
    ASSERT_EQ(db.wait_for_scan(), "");
    const fs::path top = Morvane::presets_folder();
    save_as(top / "A.owp");
    save_as(top / "B.owp");
    ASSERT_EQ(db.wait_until_written(), "");
    touch(top / "Copied.owp");   // put there by hand, not yet indexed
    const std::vector<std::uint8_t> index = read_bytes(Morvane::presets_db_path());
    const std::vector<std::uint8_t> a = read_bytes(top / "A.owp");
    const std::set<std::string> library = entries_of(Morvane::library_folder());
    const std::set<std::string> presets = entries_of(top);

    fill();
    const std::size_t errors = count(log.err(), "Error writing preset");
    save_as(top / "New.owp");
    save_as(top / "A.owp");
    EXPECT_EQ(count(log.err(), "Error writing preset"), errors + 2);
    EXPECT_NE(log.err().find("Error writing preset " + brisk::quoted((top / "A.owp").string()) + ": " + reason + "\n"),
              std::string::npos)
        << log.err();
    db.rescan_filesystem();   // finds Copied.owp, but cannot write the new snapshot
    EXPECT_EQ(db.wait_for_scan(), reason);
    EXPECT_EQ(read_bytes(Morvane::presets_db_path()), index);
    db.add_preset("/", "Copied");
    const std::string appended = db.wait_until_written();
    if (appended.empty() && append_may_fit) {
        // The file's last block had room for the record.
        EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets,
                  (FolderMap{{"/", {"A", "B", "Copied"}}}));
    } else {
        EXPECT_EQ(appended, reason);
        EXPECT_EQ(read_bytes(Morvane::presets_db_path()), index);
    }

    EXPECT_EQ(read_bytes(top / "A.owp"), a);
    EXPECT_EQ(entries_of(Morvane::library_folder()), library);   // no half-written file left behind
    EXPECT_EQ(entries_of(top), presets);

    free();
    EXPECT_EQ(db.wait_until_written(), "");
    db.rescan_filesystem();
    EXPECT_EQ(db.wait_for_scan(), "");
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(Morvane::presets_db_path())).presets,
              (FolderMap{{"/", {"A", "B", "Copied"}}}));
}

TEST_F(PresetFilesOnAFullDisk, AFullFileSystem) {
    if (::mount("tmpfs", data_folder().c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the file size limit test covers the same paths";
    mounted = true;
    const fs::path filler = data_folder() / "filler";
    check_nothing_is_lost(
        [&] {
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            const std::vector<char> block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            EXPECT_EQ(errno, ENOSPC);
            ::close(fd);
        },
        [&] { fs::remove(filler); }, "No space left on device", true);
}

TEST_F(PresetFilesOnAFullDisk, AFileSizeLimit) {
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    check_nothing_is_lost(
        [&] {
            // Below the size of presets.db: no append and no snapshot fits.
            rlimit lowered = previous;
            lowered.rlim_cur = 16;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
        },
        [&] { ::setrlimit(RLIMIT_FSIZE, &previous); }, "File too large", false);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
}

} // namespace
