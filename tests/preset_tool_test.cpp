/*
 * Runs the preset tool's init and show commands inside the test process, with string streams in
 * place of the console, and checks the exit status, the listing and the error text. Init writes a
 * file that show then reads back, so the first test covers both directions. Files live in a folder
 * that is made before each test and removed after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_process.h"

#include "platform/system_error.h"
#include "tools/preset_commands.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun show(const std::string& path) {
    std::ostringstream out, err;
    const int status = morvane_tool::preset_show(path, out, err);
    return {status, out.str(), err.str()};
}

class PresetTool : public testing::Test {
protected:
    // One folder per test process: ctest runs the cases of this suite in parallel.
    fs::path dir = fs::temp_directory_path() / ("morvane_tool_test_" + std::to_string(test_process::current_id()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PresetTool, InitThenShowListsTheInitialSound) {
    const std::string file = (dir / "init.owp").string();
    std::ostringstream out, err;
    ASSERT_EQ(morvane_tool::preset_init(file, out, err), 0) << err.str();

    std::ifstream raw(file, std::ios::binary);
    unsigned char head[12];
    raw.read(reinterpret_cast<char*>(head), 12);
    // Compared byte by byte, because a header changed in both writer and reader would still pass
    // the listing checks.
    EXPECT_EQ(std::vector<unsigned char>(head, head + 12),
              (std::vector<unsigned char>{0x62, 0x60, 0x43, 0x2A, 0x11, 0xFB, 0x93, 0xB4, 0, 0, 0, 0}));

    const ToolRun r = show(file);
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "version 7");
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // Stops the test here if the listing is short, since front() and back() need at least one row.
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows.front(), "0\t0");
    EXPECT_TRUE(rows.back().starts_with("blob ") && rows.back().ends_with(" bytes"));
    // The newlines on both sides make this match a whole row and not the tail of a longer key.
    EXPECT_NE(r.out.find("\n131\t-6\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n46\t21999.998\n"), std::string::npos);
    long previous = -1;
    // Leaves out the last row, as std::stol would throw on "blob". On the others it stops at the
    // tab and yields the key.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const long k = std::stol(rows[i]);
        EXPECT_GT(k, previous);
        previous = k;
    }
}

TEST_F(PresetTool, BadFilesFailWithStatusTwoAndNoOutput) {
    const std::string garbage = (dir / "garbage.owp").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // show() opens the file.
    std::ofstream(garbage) << "not a preset at all";
    ToolRun r = show(garbage);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "QOR chunk: malformed\n");

    r = show((dir / "missing.owp").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The wording comes from the operating system, so it is looked up and not spelled out.
    EXPECT_NE(r.err.find(platform::system_error_text(platform::not_found_error())), std::string::npos) << r.err;
}

} // namespace
