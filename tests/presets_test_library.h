#pragma once
// A private preset library for the preset tests: the user's data folder
// ($XDG_DATA_HOME, on Windows %APPDATA%) points into a temporary folder of
// this test process, emptied before every test. A second process started by
// a test shares it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "presets/brisk/log.h"
#include "presets/database.h"
#include "presets/folder_map.h"
#include "test_process.h"

namespace presets_test {

namespace fs = std::filesystem;

// The system's words for the failures the tests provoke.
#ifdef _WIN32
inline constexpr const char* kFileBusy =
    "The process cannot access the file because it is being used by another process.";
inline constexpr const char* kNoSuchFile = "The system cannot find the file specified.";
inline constexpr const char* kNoSuchPath = "The system cannot find the path specified.";
inline constexpr const char* kNotAFolder = "The directory name is invalid.";
inline constexpr const char* kAccessDenied = "Access denied.";
#else
inline constexpr const char* kFileBusy = "Resource temporarily unavailable";
inline constexpr const char* kNoSuchFile = "No such file or directory";
inline constexpr const char* kNoSuchPath = kNoSuchFile;
inline constexpr const char* kNotAFolder = "Not a directory";
#endif

// Collects what the preset library logs, from any thread.
class CapturedLog final : public brisk::LogSink {
public:
    CapturedLog() : previous_(brisk::set_log_sink(this)) {}
    ~CapturedLog() { brisk::set_log_sink(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    void progress(std::string_view text) override {
        std::lock_guard guard(mutex_);
        out_ += text;
    }
    void error(std::string_view text) override {
        std::lock_guard guard(mutex_);
        err_ += text;
    }
    std::string out() const {
        std::lock_guard guard(mutex_);
        return out_;
    }
    std::string err() const {
        std::lock_guard guard(mutex_);
        return err_;
    }

private:
    mutable std::mutex mutex_;
    std::string out_, err_;
    brisk::LogSink* previous_;
};

class LibraryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CapturedLog log;
};

// The user data folder of this process.
fs::path data_folder();
// A folder for files outside the library, fresh for every test.
fs::path scratch_folder();

std::vector<std::uint8_t> read_bytes(const fs::path& path);
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);
// A file the scan takes for a preset (the content is not looked at).
void touch(const fs::path& path);

Morvane::FolderMap index_of(Morvane::Database& db);
// Snapshot followed by operation records, as presets.db holds them.
std::vector<std::uint8_t> journal(std::uint32_t revision, const Morvane::FolderMap& snapshot,
                                  const std::vector<Morvane::Op>& ops = {});
std::size_t count(const std::string& text, const std::string& part);

// Starts this test program as a second process in one of the roles of
// presets_test_main.cpp, on this process's library: its arguments.
inline constexpr const char* kSecondProcessFlag = "--second-process";
std::vector<std::string> as_second_process(const std::vector<std::string>& role);

#ifndef _WIN32
// Runs body in a child process that has none of root's powers (it runs as
// "nobody" when this process is root), so that file permissions apply to
// it; returns the text body returned, or a line saying how the child failed.
std::string run_unprivileged(const std::function<std::string()>& body);
#endif

} // namespace presets_test
