/*
 * Runs the preset init and show commands inside the test process and checks their status, output
 * and error text. show() turns one call into a ToolRun, and the fixture gives each case a
 * temporary folder that is removed afterwards. Cases that need a valid preset write it with
 * preset_init and read it back through show(). The refused inputs all expect status 2, an empty
 * output and the reason in the error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <thread>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_process.h"

#include "platform/system_error.h"
#include "tools/commands/preset_commands.h"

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
    // create_directories accepts a folder that exists already, so one left behind by a killed run
    // with the same process id does not fail the setup.
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PresetTool, InitThenShowListsTheInitialSound) {
    const std::string file = (dir / "init.owp").string();
    std::ostringstream out, err;
    ASSERT_EQ(morvane_tool::preset_init(file, out, err), 0) << err.str();

    // Binary mode keeps Windows from translating line ends, so the twelve bytes compared are those
    // on disk.
    std::ifstream raw(file, std::ios::binary);
    unsigned char head[12];
    raw.read(reinterpret_cast<char*>(head), 12);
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
    // An ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows.front(), "0\t0");
    EXPECT_TRUE(rows.back().starts_with("blob ") && rows.back().ends_with(" bytes"));
    // The newlines on both sides tie the match to a whole row: "1131\t-6" or "131\t-60" would not
    // pass for it.
    EXPECT_NE(r.out.find("\n131\t-6\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n46\t21999.998\n"), std::string::npos);
    long previous = -1;
    // The bound leaves out the last row, the blob line, on which std::stol would throw. On the
    // others stol stops at the tab, so "46\t21999.998" gives 46, and starting from -1 lets the
    // first key be 0.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const long k = std::stol(rows[i]);
        EXPECT_GT(k, previous);
        previous = k;
    }
}

TEST_F(PresetTool, BadFilesFailWithStatusTwoAndNoOutput) {
    const std::string garbage = (dir / "garbage.owp").string();
    std::ofstream(garbage) << "not a preset at all";
    ToolRun r = show(garbage);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "QOR chunk: malformed\n");

    r = show((dir / "missing.owp").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The system's wording differs between platforms, so it is looked up instead of spelled out.
    EXPECT_NE(r.err.find(platform::system_error_text(platform::not_found_error())), std::string::npos) << r.err;
}

// Reading a pipe waits for a writer that may never come: show refuses what
// is not a regular file instead. The pipe here has a writer whose bytes are
// waiting, so that a show that reads it ends (malformed) instead of hanging.
TEST_F(PresetTool, ShowRefusesAPipeWithoutReadingIt) {
    const std::string garbage = "not a preset at all";
#ifdef _WIN32
    const std::string pipe = "\\\\.\\pipe\\morvane-show-" + std::to_string(test_process::current_id());
    const HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                             4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << ::GetLastError();
    // ConnectNamedPipe blocks until a client opens the pipe, hence the thread.
    // ERROR_PIPE_CONNECTED means that the client came before the call, which is a connection too.
    std::thread writer([&] {
        if (!::ConnectNamedPipe(server, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
        DWORD written = 0;
        ::WriteFile(server, garbage.data(), static_cast<DWORD>(garbage.size()), &written, nullptr);
    });
    const ToolRun r = show(pipe);
    // Lets the writer go whether or not the show connected to it.
    const HANDLE client = ::CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    writer.join();
    // The pipe has a single instance, so the extra open fails when show still holds or has used up
    // the connection.
    if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
    ::CloseHandle(server);
#else
    const std::string pipe = (dir / "pipe.owp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // On Linux O_RDWR opens a FIFO without a reader, where a write-only non-blocking open would
    // fail.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);   // a FIFO's writer that never closes
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    const ToolRun r = show(pipe);
    ::close(writer);
#endif
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "morvane: \"" + pipe + "\": not a regular file\n");
}

#ifndef _WIN32
// What a link leads to is what counts: a link to a preset shows it.
TEST_F(PresetTool, ShowFollowsALinkToARegularFile) {
    const fs::path file = dir / "init.owp", link = dir / "link.owp";
    std::ostringstream out, err;
    ASSERT_EQ(morvane_tool::preset_init(file.string(), out, err), 0) << err.str();
    fs::create_symlink(file, link);
    const ToolRun r = show(link.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, show(file.string()).out);
}
#endif

} // namespace
