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
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <winerror.h>

#include "platform/system_error.h"
#endif
#include "files/log.h"
#include "presets/database.h"
#include "presets/folder_map.h"
#include "test_process.h"

namespace presets_test {

namespace fs = std::filesystem;

// The system's words for the failures the tests provoke.
#ifdef _WIN32
inline const std::string kFileBusy = platform::system_error_text(ERROR_SHARING_VIOLATION);
inline const std::string kNoSuchFile = platform::system_error_text(ERROR_FILE_NOT_FOUND);
inline const std::string kNoSuchPath = platform::system_error_text(ERROR_PATH_NOT_FOUND);
inline const std::string kNotAFolder = platform::system_error_text(ERROR_DIRECTORY);
inline const std::string kAccessDenied = platform::system_error_text(ERROR_ACCESS_DENIED);
// As std::filesystem's errors word it (without the final full stop).
inline const std::string kListingNotAFolder = std::system_category().message(ERROR_DIRECTORY);
#else
inline const std::string kFileBusy = "Resource temporarily unavailable";
inline const std::string kNoSuchFile = "No such file or directory";
inline const std::string kNoSuchPath = kNoSuchFile;
inline const std::string kNotAFolder = "Not a directory";
inline const std::string kListingNotAFolder = kNotAFolder;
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
