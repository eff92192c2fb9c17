// morvane editor and morvane screenshot, run as the user runs them, on the
// test display.
#include "editor_host_fixture.h"
#include "gui_x11_popup_user.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include "framework/gui/images.h"

// Runs the command-line tool as a child process and judges it from outside, by its exit status,
// the files it writes and the windows it puts on the X display. Tests of commands that end by
// themselves start the tool and wait in one step. Tests of commands that stay open start it, find
// its window, send the close message and only then collect the exit status. Children are started
// with this process's environment, so variables set by a test or by the JACK helper reach the tool
// only if they are set before it is started.
extern char** environ;

namespace editor_host_test {
namespace {

namespace fs = std::filesystem;

// errors: where the program's standard error goes.
pid_t spawn(const std::vector<std::string>& args, const std::string& errors = "/dev/null") {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(MORVANE_TOOL_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, MORVANE_TOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or -1 when the program did not end within the patience.
int wait_for(pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and its id once it has ended, so
    // the wait can poll and give up.
    const bool ended = gui_test::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        // SIGKILL cannot be ignored, so the blocking waitpid after it returns and leaves no zombie
        // behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // A child ended by a signal has no exit status and also gives -1, which no test here takes for
    // a result of 0, 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& args) { return wait_for(spawn(args)); }

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The 24 bytes are the 8-byte signature, the 4-byte chunk length, the name IHDR at 12, the
    // width at 16 and the height at 20. A shorter file fails the read and counts as no PNG.
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return {0, 0};
    // PNG numbers are big-endian: the bytes 00 00 04 16 are 4·256 + 22 = 1046. The widening to 32
    // bits unsigned keeps the shift by 24 out of a signed int's sign bit.
    auto be32 = [](const unsigned char* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    return {be32(head + 16), be32(head + 20)};
}

// The top-level window called "Morvane3", or 0.
::Window find_tool_window(Display* display) {
    // Only direct children of the root window are searched, so a window reparented into a frame
    // would not be found.
    for (::Window w : children_of(display, DefaultRootWindow(display))) {
        char* name = nullptr;
        const bool match = XFetchName(display, w, &name) && name && std::strcmp(name, "Morvane3") == 0;
        // Xlib allocates the name, so it is freed before the return, whether it matched or not.
        if (name) XFree(name);
        if (match) return w;
    }
    return 0;
}

// The window manager's close: WM_DELETE_WINDOW.
void close_as_the_window_manager_does(Display* display, ::Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, here the
    // tool.
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
}

class EditorTool : public EditorHost {
protected:
    // Waits for the program's window with the plug-in's view in it, checks
    // its size and that the program still runs, and closes it as a user does.
    void close_the_window_of(pid_t pid, const char* program) {
        ::Window window = 0;
        // The tool's window can exist before the plug-in has put its view in it, so both are
        // awaited. The lambda leaves the window found in the outer variable for the checks below.
        const bool shown = gui_test::wait_until([&] {
            XSync(display, False);
            return (window = find_tool_window(display)) != 0 && children_of(display, window).size() == 1;
        });
        EXPECT_TRUE(shown) << "the " << program << " showed no window with the editor in it";
        if (!shown) {
            // Only asks the program to end; the caller still has to collect it with wait_for.
            kill(pid, SIGTERM);
            return;
        }
        XWindowAttributes a{};
        EXPECT_TRUE(XGetWindowAttributes(display, window, &a));
        EXPECT_EQ(a.width, 1046);
        EXPECT_EQ(a.height, 674);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the " << program << " ended on its own";
        close_as_the_window_manager_does(display, window);
    }

    void SetUp() override {
        EditorHost::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here.
        if (IsSkipped()) return;
        out = fs::path(::testing::TempDir()) / ("editor-tool-" + std::to_string(getpid()));
        fs::create_directories(out);
    }
    void TearDown() override {
        // The error_code overload keeps a failed deletion from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(out, ignored);
        EditorHost::TearDown();
    }
    fs::path out;
};

TEST_F(EditorTool, ScreenshotWritesTheEditorsPictureInBothFormats) {
    for (const char* format : {"clap", "vst3"}) {
        SCOPED_TRACE(format);
        const fs::path png = out / (std::string(format) + ".png");
        ASSERT_EQ(run({"screenshot", "--format", format, "--plugin", plugin_path(format), "--page", "effects",
                       "--header", "3", png.string()}),
                  0);
        EXPECT_EQ(png_size(png), std::make_pair(1046u, 674u));
    }
    // A changed sound, gestures in it and a part of the window: the wave
    // editor of an MSEG sound, after a modulation drag and a click into its popup.
    const fs::path part = out / "part.png";
    // The area is x, y, width, height: 334 + 340 = 674 reaches the bottom edge of the whole
    // picture, and the PNG must be 664 by 340.
    ASSERT_EQ(run({"screenshot", "--plugin", plugin_path("clap"), "--set", "57=1", "--header", "2", "--click",
                   "4@100,11", "--drag", "106:58", "--point", "800,341", "--wave", "1", "--area", "0,334,664,340",
                   part.string()}),
              0);
    EXPECT_EQ(png_size(part), std::make_pair(664u, 340u));
    EXPECT_EQ(find_tool_window(display), 0u) << "the tool left its window behind";
}

// A picture at a zoom is the editor at that size, larger than the screen
// too, through both formats' zoom calls; at 200 % it is the picture at
// 100 % drawn finer: reduced to half (each 2 x 2 block averaged) it differs
// from it only where text and edges come out sharper. Measured: 0.9 of 255
// on average, 0.8 % of the samples by more than 48; a picture one pixel off
// differs by 3.9 and 2.6 %.
TEST_F(EditorTool, AScreenshotAtAZoomIsTheEditorDrawnFiner) {
    for (const char* format : {"clap", "vst3"}) {
        SCOPED_TRACE(format);
        std::map<int, qor::ColorImage> pictures;
        for (const auto& [percent, size] : std::map<int, std::pair<std::uint32_t, std::uint32_t>>{
                 {100, {1046, 674}}, {150, {1569, 1011}}, {200, {2092, 1348}}}) {
            const fs::path png = out / (std::string(format) + std::to_string(percent) + ".png");
            ASSERT_EQ(run({"screenshot", "--format", format, "--plugin", plugin_path(format), "--scale",
                           std::to_string(percent), png.string()}),
                      0);
            EXPECT_EQ(png_size(png), size);
            std::ifstream in(png, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            pictures[percent] = qor::decode_color(bytes);
        }
        const qor::ColorImage& normal = pictures[100];
        const qor::ColorImage& fine = pictures[200];
        ASSERT_EQ(fine.width, 2 * normal.width);
        ASSERT_EQ(fine.height, 2 * normal.height);
        double total = 0;
        std::uint64_t far = 0, samples = 0;
        for (std::uint64_t y = 0; y < normal.height; ++y)
            for (std::uint64_t x = 0; x < normal.width; ++x)
                for (int shift : {0, 8, 16}) {
                    auto at = [&](std::uint64_t fx, std::uint64_t fy) {
                        return static_cast<int>((fine.pixels[fy * fine.width + fx] >> shift) & 0xFF);
                    };
                    const int reduced = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                         at(2 * x + 1, 2 * y + 1) + 2) / 4;
                    const int d = std::abs(reduced - static_cast<int>((normal.pixels[y * normal.width + x] >> shift) & 0xFF));
                    total += d;
                    far += d > 48;
                    ++samples;
                }
        EXPECT_LT(total / static_cast<double>(samples), 2.0);
        EXPECT_LT(static_cast<double>(far) / static_cast<double>(samples), 0.015);
    }
}

TEST_F(EditorTool, BadArgumentsAreUsageErrorsAndWriteNothing) {
    const fs::path png = out / "never.png";
    const std::vector<std::vector<std::string>> cases = {
        {"screenshot"},
        {"screenshot", "--page", "mixer", png.string()},
        {"screenshot", "--header", "9", png.string()},
        {"screenshot", "--header", "0", png.string()},
        {"screenshot", "--format", "au", png.string()},
        {"screenshot", "--state", "a", "--preset", "b", png.string()},
        {"screenshot", png.string(), "second.png"},
        {"screenshot", "--wave", "5", png.string()},
        {"screenshot", "--set", "57", png.string()},
        {"screenshot", "--set", "x=1", png.string()},
        {"screenshot", "--set", "57=1x", png.string()},
        {"screenshot", "--click", "999", png.string()},
        {"screenshot", "--click", "8@-1,2", png.string()},
        {"screenshot", "--drag", "106", png.string()},
        {"screenshot", "--drag", "106:999", png.string()},
        {"screenshot", "--point", "1046,10", png.string()},
        {"screenshot", "--area", "0,0,2000,10", png.string()},
        {"screenshot", "--area", "0,0,10", png.string()},
        {"screenshot", "--scale", "110", png.string()},
        {"screenshot", "--scale", "150%", png.string()},
        {"screenshot", "--scale", "1.5", png.string()},
        {"editor", "--page", "synth"},
        {"editor", "extra"},
        {"editor", "--scale", "0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(run(args), 1);
        EXPECT_FALSE(fs::exists(png));
    }
    // A zoom that is no step says which are.
    const fs::path said = out / "said.txt";
    EXPECT_EQ(wait_for(spawn({"screenshot", "--scale", "120", png.string()}, said.string())), 1);
    std::ifstream in(said);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "morvane screenshot: --scale needs one of the zoom steps 100, 125, 150, 175, 200, 250, 300 "
                     "(percent), not \"120\"");
    // A plug-in or a state that cannot be loaded is a failure, not a usage error.
    EXPECT_EQ(run({"screenshot", "--plugin", (out / "missing.clap").string(), png.string()}), 2);
    const fs::path junk = out / "junk.state";
    std::ofstream(junk) << "not a state";
    EXPECT_EQ(run({"screenshot", "--state", junk.string(), png.string()}), 2);
    EXPECT_FALSE(fs::exists(png));
}

// Closing the window (the window manager's WM_DELETE_WINDOW) ends the
// program cleanly, in both formats.
TEST_F(EditorTool, EditorRunsUntilItsWindowIsClosed) {
    for (const char* format : {"clap", "vst3"}) {
        SCOPED_TRACE(format);
        const pid_t pid = spawn({"editor", "--format", format, "--plugin", plugin_path(format)});
        // Has to stop the test on failure: given -1, kill would signal every process it may, and
        // waitpid would wait for any child.
        ASSERT_GT(pid, 0);
        close_the_window_of(pid, "editor");
        EXPECT_EQ(wait_for(pid), 0);
        XSync(display, False);
        EXPECT_EQ(find_tool_window(display), 0u);
    }
}

// The user picks a zoom in the editor's zoom menu (a click on the logo): the
// window takes the editor's new size, and the choice is the user's for the
// next editor, in both formats.
TEST_F(EditorTool, TheEditorsWindowFollowsTheZoomTheUserPicks) {
    const std::string data = (out / "data").string();
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    const std::string previous = saved_data ? saved_data : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);   // the preferences of this test's own
    struct Case {
        const char* format;
        int entry;   // in the menu
        int width, height;
    };
    for (const Case& c : {Case{"clap", 2, 1569, 1011}, Case{"vst3", 1, 1308, 843}}) {
        SCOPED_TRACE(c.format);
        const pid_t pid = spawn({"editor", "--format", c.format, "--plugin", plugin_path(c.format), "--scale", "100"});
        ASSERT_GT(pid, 0);
        ::Window window = 0;
        ASSERT_TRUE(gui_test::wait_until([&] {
            XSync(display, False);
            return (window = find_tool_window(display)) != 0 && children_of(display, window).size() == 1;
        })) << "no window with the editor in it";
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 80, 24, &x, &y, &child);   // the logo
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
        std::vector<qor::MenuEntry> entries;
        for (const int p : qor::kScalePercents)
            entries.push_back({"Zoom " + std::to_string(p) + " %" + (p == 100 ? " (current)" : "")});
        gui_test::MenuUser user(entries, [](const std::function<bool()>& done) { return gui_test::wait_until(done); });
        ASSERT_TRUE(user.sees_menu());
        ASSERT_TRUE(user.points_at(c.entry));
        user.click();
        EXPECT_TRUE(gui_test::wait_until([&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(display, window, &a) && a.width == c.width && a.height == c.height;
        })) << "the window kept its size";
        close_as_the_window_manager_does(display, window);
        EXPECT_EQ(wait_for(pid), 0);
        // The next editor opens at the zoom picked.
        const pid_t next = spawn({"editor", "--format", c.format, "--plugin", plugin_path(c.format)});
        ASSERT_GT(next, 0);
        EXPECT_TRUE(gui_test::wait_until([&] {
            XSync(display, False);
            XWindowAttributes a{};
            return (window = find_tool_window(display)) != 0 && XGetWindowAttributes(display, window, &a) &&
                   a.width == c.width && a.height == c.height;
        })) << "the next editor did not open at the zoom picked";
        if (window) close_as_the_window_manager_does(display, window);
        EXPECT_EQ(wait_for(next), 0);
    }
    if (saved_data) setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

// A JACK server of a test's own, on the dummy backend; not running() when
// this machine has no jackd.
class DummyJackServer {
public:
    // Names the server after this process so that it cannot collide with another one, then starts
    // it and waits until it answers. The variables come first because both programs and the tool
    // inherit them.
    DummyJackServer() : name_("morvane-editor-test-" + std::to_string(getpid())) {
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        const char* server[] = {"jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "jackd", &quiet, nullptr, const_cast<char**>(server), environ) != 0) pid_ = -1;
        // No server name is passed here; jack_wait takes it from JACK_DEFAULT_SERVER. Its own
        // limit of 10 seconds bounds the blocking waitpid below.
        const char* wait[] = {"jack_wait", "-w", "-t", "10", nullptr};
        pid_t waiter = -1;
        if (pid_ > 0 && posix_spawnp(&waiter, "jack_wait", &quiet, nullptr, const_cast<char**>(wait), environ) == 0) {
            int status = 0;
            waitpid(waiter, &status, 0);
            // Stays false when either program could not be started or the server did not come up
            // in time.
            running_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        posix_spawn_file_actions_destroy(&quiet);
    }
    ~DummyJackServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Collects the server, so it is gone before the test ends.
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("JACK_DEFAULT_SERVER");
    }
    bool running() const { return running_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// morvane play shows the editor in its window, plays on until the window is
// closed, and keeps the sound as it ends.
TEST_F(EditorTool, PlayShowsTheEditorUntilItsWindowIsClosed) {
    // Declared first and therefore destroyed last, so the server outlasts the player.
    const DummyJackServer jack;
    if (!jack.running()) GTEST_SKIP() << "no JACK server (jackd2) to play through";
    const std::string data = (out / "data").string();
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer only
    // tells whether the variable was set at all.
    const std::string previous = saved_data ? saved_data : "";
    // Sends the player's saved state into the test's own directory, away from the user's data, and
    // TearDown removes it.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const pid_t pid = spawn({"play", "--audio", "jack", "--plugin", plugin_path("clap")});
    ASSERT_GT(pid, 0);
    close_the_window_of(pid, "player");
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(find_tool_window(display), 0u);
    EXPECT_TRUE(fs::exists(fs::path(data) / "morvane" / "player.state"));
    if (saved_data) setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace editor_host_test
