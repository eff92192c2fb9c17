// morvane editor and morvane screenshot: the plug-in's editor in a window of
// this tool, loaded through the plug-in's CLAP or VST3 interfaces as a DAW
// loads it, and driven by the tool's loop.
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string_view>

// Ours first: Xlib's macros would reach into them.
#include "editor/editor.h"
#include "editor/layout_table.h"
#include "tools/editor_session.h"
#include "tools/host_options.h"
#include "tools/host_commands.h"
#include "tools/host_state_files.h"
#include "tools/preset_commands.h"
#include "tools/tool_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stb/stb_image_write.h>

namespace morvane_tool {

namespace {

using std::chrono::milliseconds;
namespace layout = Morvane::layout;

constexpr int kWidth = static_cast<int>(Morvane::Editor::kWidth);
constexpr int kHeight = static_cast<int>(Morvane::Editor::kHeight);
// Ticks of the editor's 16 ms timer until a change is surely painted and shown.
constexpr std::uint64_t kSettleTicks = 10;
// The longest that one settle() call waits before it gives up with an error.
constexpr milliseconds kPatience{5000};

struct EditorOptions : HostOptions {
    std::string page;     // screenshot: "", "synth" or "effects"
    int header = 0;       // screenshot: 1..8, 0 for none
    std::string output;   // screenshot
};

// With screenshot false, --page and --header fall through to the unknown-option error, and a file
// name is refused as well.
EditorOptions parse(const std::vector<std::string>& args, bool screenshot) {
    EditorOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (o.take(a, value)) continue;
        if (screenshot && a == "--page") {
            o.page = value();
            if (o.page != "synth" && o.page != "effects") throw UsageError("--page needs synth or effects");
        } else if (screenshot && a == "--header") {
            const std::string& n = value();
            // The length is tested first, so n[0] is read only from a one-character text; "12" and
            // an empty value are both refused.
            if (n.size() != 1 || n[0] < '1' || n[0] > '8') throw UsageError("--header needs a number from 1 to 8");
            o.header = n[0] - '0';
        } else if (a.starts_with("--")) throw UsageError("unknown option " + a);
        else files.push_back(a);
    }
    if (!o.state_file.empty() && !o.preset_file.empty()) throw UsageError("give --state or --preset, not both");
    if (screenshot) {
        if (files.size() != 1) throw UsageError("needs one OUTPUT.png");
        o.output = files[0];
    } else if (!files.empty()) {
        throw UsageError("unexpected argument " + files[0]);
    }
    o.resolve();
    return o;
}

// The plug-in with the sound asked for, its editor open in a window of ours.
struct OpenEditor {
    // session is declared before window and so is built first. The sound is loaded before the
    // editor opens, and the window's descriptor joins the loop before the plug-in gets the handle,
    // so window events are served from then on. The callback keeps this, so the object must stay
    // where it was built.
    explicit OpenEditor(const EditorOptions& o)
        : session(open_editor_session(o.format, o.plugin)), window(kWidth, kHeight, "Morvane3") {
        o.load_sound([&](const std::vector<std::uint8_t>& bytes) { return session->load_state(bytes); });
        session->loop().add_fd(window.event_fd(), [this] { window.dispatch_events(); });
        session->open_editor(window.handle());
    }
    // Runs before the members are destroyed, so the editor closes while its parent window still
    // exists, and the descriptor leaves the loop while the window still owns it. After that window
    // goes first and session last.
    ~OpenEditor() {
        session->close_editor();
        session->loop().remove_fd(window.event_fd());
    }

    // Turns the loop until the editor's timer has fired `ticks` more times.
    void settle(std::uint64_t ticks = kSettleTicks) {
        // The target is relative to the firings so far: at 37 firings, the default 10 ticks wait
        // for 47, roughly 160 ms of a 16 ms timer.
        const std::uint64_t target = session->loop().timer_firings() + ticks;
        const auto deadline = HostLoop::Clock::now() + kPatience;
        // Enough ticks alone do not end the wait; the window must be mapped too, since clicks and
        // XGetImage need it on screen.
        while (session->loop().timer_firings() < target || !window.mapped()) {
            if (HostLoop::Clock::now() > deadline) throw HostError("the editor did not come up in time");
            session->turn(milliseconds(50));
            window.dispatch_events();
        }
    }

    std::unique_ptr<EditorSession> session;
    ToolWindow window;
};

// The signal handler does nothing but set this flag; volatile sig_atomic_t is the type the
// language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;

void run_editor(const EditorOptions& o) {
    OpenEditor editor(o);
    struct sigaction action{};
    // With a handler in place, Ctrl-C or a termination request ends the loop below instead of the
    // process, so OpenEditor's destructor still closes the editor in order.
    action.sa_handler = [](int) { g_stop = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    while (!editor.window.close_requested() && !g_stop) editor.session->turn(milliseconds(100));
}

// Where the middle of a control lies in the editor's window.
XPoint centre_of(std::uint32_t id, int cell = -1, int cells = 1) {
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) throw HostError("the editor has no control " + std::to_string(id));
    qor::Rect r = place->rect;
    if (cell >= 0) {
        const std::int32_t w = r.width() / cells;
        r = {r.left + w * cell, r.top, r.left + w * (cell + 1), r.bottom};
    }
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // Each rectangle is relative to its container, so the offsets are added on the way up to Root:
    // x = 150 in a container at 40 that lies in another at 10 ends as 200.
    for (layout::Container c = place->container; c != layout::Container::Root;) {
        const layout::ContainerPlace& parent = layout::container_place(c);
        x += parent.rect.left;
        y += parent.rect.top;
        c = parent.parent;
    }
    return {static_cast<short>(x), static_cast<short>(y)};
}

// A left click at a point of the editor's window, as the user makes it.
void click(OpenEditor& editor, XPoint at) {
    Display* d = editor.window.display();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        throw HostError("the X display has no XTEST extension, which clicking into the editor needs");
    const ::Window target = editor.window.embedded();
    if (!target) throw HostError("the plug-in put no window into ours");
    int x = 0, y = 0;
    ::Window child = 0;
    // XTEST moves the pointer in screen coordinates, so the point is first translated from the
    // plug-in's window to the root window.
    XTranslateCoordinates(d, target, DefaultRootWindow(d), at.x, at.y, &x, &y, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    // The pointer leaves, so that nothing shows as hovered.
    XTestFakeMotionEvent(d, DefaultScreen(d), DisplayWidth(d, DefaultScreen(d)) - 1,
                         DisplayHeight(d, DefaultScreen(d)) - 1, CurrentTime);
    // Sends the queued requests and waits until the server has processed them, so the ticks
    // counted by settle() start after the click.
    XSync(d, False);
    editor.settle();
}

// Expects pixels with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 becomes
// the bytes 33 66 99. Rows are stored without padding, hence the stride of kWidth * 3.
void write_png(Display* d, ::Window window, const std::string& path) {
    XImage* image = XGetImage(d, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) throw HostError("cannot read the editor's pixels from the X server");
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            rgb.push_back(static_cast<std::uint8_t>(p >> 16));
            rgb.push_back(static_cast<std::uint8_t>(p >> 8));
            rgb.push_back(static_cast<std::uint8_t>(p));
        }
    // The pixels are already copied to rgb, so the image is released before the write, which may
    // throw.
    XDestroyImage(image);
    if (!stbi_write_png(path.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3))
        throw HostError("\"" + path + "\": cannot write the picture");
}

void run_screenshot(const EditorOptions& o) {
    OpenEditor editor(o);
    editor.settle();
    // Control 0 is treated as two halves, the left for synth and the right for effects. The page
    // is chosen before the header is clicked, and each click settles, so the picture shows the
    // result of both.
    if (!o.page.empty()) click(editor, centre_of(0, o.page == "effects" ? 1 : 0, 2));
    // Headers 1 to 8 are the controls 111 to 118.
    if (o.header != 0) click(editor, centre_of(110 + static_cast<std::uint32_t>(o.header)));
    const ::Window target = editor.window.embedded();
    if (!target) throw HostError("the plug-in put no window into ours");
    write_png(editor.window.display(), target, o.output);
}

// Runs one subcommand and turns its exceptions into an exit code. For a usage error it prints the
// usage text up to its first blank line, keeping one newline: "A\nB\n\nC" prints "A\nB\n". The
// text must contain a blank line, because npos + 1 wraps to 0 and nothing would be printed.
template <class Run>
int command(const char* name, const char* usage, Run run, std::ostream& err) {
    try {
        run();
        return kOk;
    } catch (const UsageError& e) {
        const std::string_view synopsis(usage);
        err << "morvane " << name << ": " << e.what() << "\n" << synopsis.substr(0, synopsis.find("\n\n") + 1);
        return kUsage;
    } catch (const std::exception& e) {
        err << "morvane " << name << ": " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace

// parse() is called inside the lambda, not before it, so that command() catches its UsageError;
// screenshot() does the same.
int editor(const std::vector<std::string>& args, const char* usage, std::ostream& err) {
    return command("editor", usage, [&] { run_editor(parse(args, false)); }, err);
}

int screenshot(const std::vector<std::string>& args, const char* usage, std::ostream& err) {
    return command("screenshot", usage, [&] { run_screenshot(parse(args, true)); }, err);
}

} // namespace morvane_tool
