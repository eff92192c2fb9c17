// The user's preferences file: the remembered zoom read strictly, rewritten
// without losing what other versions keep there, and never seen half
// written.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/user_preferences.h"
#include "files/log.h"
#include "test_process.h"

namespace {

namespace fs = std::filesystem;
using qor::Scale;

// Takes the place of the log sink for its own lifetime and collects error text, so that a test can
// check both that a complaint came and that none did. The destructor puts back the sink found at
// construction, so such objects must be nested and not overlap.
class ErrorLog final : public brisk::LogSink {
public:
    ErrorLog() : previous_(brisk::set_log_sink(this)) {}
    ~ErrorLog() { brisk::set_log_sink(previous_); }
    void progress(std::string_view) override {}
    // Messages are joined without a separator. The lock is needed because the last test logs from
    // a writer thread and the main thread at once.
    void error(std::string_view text) override {
        std::lock_guard guard(mutex_);
        text_ += text;
    }
    // Hands over the collected text and leaves it empty, so each check sees just the messages
    // since the one before.
    std::string take() {
        std::lock_guard guard(mutex_);
        return std::exchange(text_, {});
    }

private:
    std::mutex mutex_;
    std::string text_;
    // Declared last on purpose of order: members are initialised as declared, so the mutex and the
    // text exist before the constructor installs this sink and a message can arrive.
    brisk::LogSink* previous_;
};

class UserPreferences : public testing::Test {
protected:
    // The folder holds the process id and the test's name, so test programs running side by side
    // do not share one. Clearing it first removes what an aborted run with the same id may have
    // left.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("morvane-preferences-test-" + std::to_string(test_process::current_id())) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Removes the folder of the whole process, one level above the test's own, so nothing stays in
    // the temporary directory.
    void TearDown() override { fs::remove_all(folder_.parent_path()); }

    fs::path file() const { return Morvane::preferences_path(folder_); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next call reads it.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string text() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::optional<std::int32_t> remembered() const { return remembered_in(folder_); }
    static std::optional<std::int32_t> remembered_in(const fs::path& folder) {
        const std::optional<Scale> zoom = Morvane::remembered_zoom(folder);
        return zoom ? std::optional(zoom->percent()) : std::nullopt;
    }

    fs::path folder_;
    ErrorLog log_;
};

TEST_F(UserPreferences, AMissingFileIsNoChoiceAndAChoiceMakesIt) {
    EXPECT_EQ(remembered(), std::nullopt);
    const fs::path unmade = folder_ / "not yet made";
    EXPECT_EQ(remembered_in(unmade), std::nullopt);
    EXPECT_EQ(log_.take(), "") << "a missing file or folder is no fault";

    // The text put in beforehand shows that a successful call empties the error string.
    std::string error = "stale";
    ASSERT_TRUE(Morvane::remember_zoom(unmade, *Scale::exactly(150), &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(remembered_in(unmade), 150);
    // A default Scale is 100 percent, and a null error pointer is accepted.
    ASSERT_TRUE(Morvane::remember_zoom(folder_, Scale(), nullptr));
    EXPECT_EQ(remembered(), 100);
    EXPECT_EQ(text(), "# Morvane3's preferences, one \"key = value\" a line; no sound holds them.\nzoom = 100\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(unmade), fs::directory_iterator()), 1) << "no file left beside it";
    EXPECT_EQ(log_.take(), "");
}

TEST_F(UserPreferences, TheZoomIsReadStrictlyAndReadingLeavesTheFileAlone) {
    // A value off the steps is still a choice: 130 reads as 125 and 400 as 300, while 1500 is
    // refused with a message. The last zoom line decides even when it is malformed, so 150
    // followed by x gives no zoom, not 150.
    const struct { const char* name; std::string text; std::optional<std::int32_t> zoom; bool complains; } cases[] = {
        {"plain", "zoom = 150\n", 150, false},
        {"no blanks, no line feed", "zoom=200", 200, false},
        {"blanks and a carriage return", "  zoom\t=\t125 \r\n", 125, false},
        {"among other keys", "theme = dark\nzoom = 175\nnext.version = a = b\n\nwindow\n", 175, false},
        {"between the steps", "zoom = 130\n", 125, false},
        {"a larger step of a newer version", "zoom = 400\n", 300, false},
        {"the last of two", "zoom = 150\nzoom = 200\n", 200, false},
        {"a comment", "# zoom = 300\n", std::nullopt, false},
        {"another key", "Zoom = 150\nzoomed = 150\n", std::nullopt, false},
        {"empty file", "", std::nullopt, false},
        {"words", "zoom = large\n", std::nullopt, true},
        {"with a unit", "zoom = 150%\n", std::nullopt, true},
        {"a fraction", "zoom = 1.5\n", std::nullopt, true},
        {"negative", "zoom = -150\n", std::nullopt, true},
        {"zero", "zoom = 0\n", std::nullopt, true},
        {"huge", "zoom = 1500\n", std::nullopt, true},
        {"beyond an integer", "zoom = 99999999999999999999\n", std::nullopt, true},
        {"empty value", "zoom =\n", std::nullopt, true},
        {"the last of two is malformed", "zoom = 150\nzoom = x\n", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        EXPECT_EQ(remembered(), c.zoom);
        const std::string message = log_.take();
        if (c.complains) {
            EXPECT_NE(message.find("Ignoring the zoom on line"), std::string::npos) << message;
            EXPECT_NE(message.find(Morvane::preferences_path(folder_).filename().string()), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
        }
        // Reading must not tidy the file: a zoom of 130 is taken as 125 but stays 130 on disk.
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(UserPreferences, AChoiceReplacesOnlyTheZoomLineAndKeepsEveryOtherLine) {
    // Two zoom lines, one malformed, and a last line with no line feed. The new value goes where
    // the first zoom line stood, the second is dropped, the carriage return stays, and the last
    // line gains its line feed.
    write("# mine\ntheme = dark\r\nzoom = large\nwindow = 3\nzoom = 300\nlast = 1");
    ASSERT_TRUE(Morvane::remember_zoom(folder_, *Scale::exactly(175), nullptr));
    EXPECT_EQ(text(), "# mine\ntheme = dark\r\nzoom = 175\nwindow = 3\nlast = 1\n");
    EXPECT_EQ(remembered(), 175);
    // With no zoom line to replace, the new one is added at the end.
    write("theme = dark\n");
    ASSERT_TRUE(Morvane::remember_zoom(folder_, *Scale::exactly(250), nullptr));
    EXPECT_EQ(text(), "theme = dark\nzoom = 250\n");
}

TEST_F(UserPreferences, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
    // This is 71680 bytes in one comment line. It names no zoom either way, so the logged message,
    // not the empty result, shows that the file was refused for its size.
    const std::string large(70 * 1024, '#');
    write(large);
    std::string error;
    EXPECT_EQ(remembered(), std::nullopt);
    EXPECT_NE(log_.take().find("Cannot read the preferences"), std::string::npos);
    EXPECT_FALSE(Morvane::remember_zoom(folder_, *Scale::exactly(150), &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    EXPECT_EQ(text(), large);

    fs::remove(file());
    fs::create_directory(file());   // a folder where the file belongs
    EXPECT_EQ(remembered(), std::nullopt);
    EXPECT_NE(log_.take().find("Cannot read the preferences"), std::string::npos);
    EXPECT_FALSE(Morvane::remember_zoom(folder_, *Scale::exactly(150), &error));
    EXPECT_NE(error.find("Cannot remember the zoom"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(file()));

    const fs::path not_a_folder = folder_ / "a file";
    std::ofstream(not_a_folder) << "x";
    // The earlier failure left the same words in the string, so it must be emptied for the next
    // check to mean anything.
    error.clear();
    EXPECT_FALSE(Morvane::remember_zoom(not_a_folder, *Scale::exactly(150), &error));
    EXPECT_NE(error.find("Cannot remember the zoom"), std::string::npos) << error;
    log_.take();
}

#ifndef _WIN32
// (On Windows a rename over a file that another reader holds open fails,
// and that writer reports it; the whole-file rule is the same.)
TEST_F(UserPreferences, AReaderSeesTheOldFileOrTheNewNeverAPart) {
    // The zoom stands after a thousand other lines, so a reader that met a partly written file
    // would find no zoom and be counted as wrong.
    std::string others;
    for (int i = 0; i < 1000; ++i) others += "future.key." + std::to_string(i) + " = some value\n";
    write(others + "zoom = 150\n");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Even rounds write 200 and odd ones 150. The check inside must stay an EXPECT: an ASSERT
        // would leave the lambda before done is set, and the reading loop would never end.
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(Morvane::remember_zoom(folder_, *Scale::exactly(i % 2 ? 150 : 200), nullptr));
        done = true;
    });
    int reads = 0, wrong = 0;
    // The second condition makes at least one read happen even if the writer finishes first.
    while (!done || reads == 0) {
        const std::optional<std::int32_t> zoom = remembered();
        // An empty optional is unequal to both numbers, so a missing zoom counts as wrong too.
        if (zoom != 150 && zoom != 200) ++wrong;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    EXPECT_EQ(log_.take(), "");
}
#endif

} // namespace
