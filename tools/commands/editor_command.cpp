// morvane editor and morvane screenshot: the plug-in's editor in a window of
// this tool, loaded through the plug-in's CLAP or VST3 interfaces as a DAW
// loads it, and driven by the tool's loop.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

// Ours first: Xlib's macros would reach into them.
#include "editor/editor.h"
#include "editor/layout_table.h"
#include "tools/hosts/editor_session.h"
#include "tools/commands/host_options.h"
#include "tools/commands/host_commands.h"
#include "tools/commands/host_state_files.h"
#include "tools/commands/preset_commands.h"
#include "tools/hosts/tool_window.h"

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
constexpr milliseconds kPatience{5000};

struct EditorOptions : HostOptions {
    std::vector<std::pair<std::uint32_t, float>> settings;   // --set, in order
    std::string page;     // screenshot: "", "synth" or "effects"
    int header = 0;       // screenshot: 1..8, 0 for none
    int wave = 0;         // screenshot: 1..4, 0 for none
    // screenshot: the user's gestures, in order: clicks on controls (an id
    // and a point inside it, x < 0: its middle), clicks at window points,
    // and drags from one control to another.
    struct Click {
        enum class Kind { control, window_point, drag } kind = Kind::control;
        std::uint32_t id = 0;
        int x = -1, y = -1;
        std::uint32_t to_id = 0;   // drag: where it ends
        int to_x = -1, to_y = -1;
    };
    std::vector<Click> clicks;
    qor::Rect area{0, 0, kWidth, kHeight};   // screenshot: the part of the window written, at 100 %
    std::string output;   // screenshot
    // The zoom asked for; none: the plug-in's own choice (editor), 100 % (screenshot).
    std::optional<qor::Scale> scale;
};

// One of the zoom steps, in percent.
qor::Scale scale_option(const std::string& text) {
    std::string steps;
    for (std::int32_t p : qor::kScalePercents) steps += (steps.empty() ? "" : ", ") + std::to_string(p);
    int percent = 0;
    char tail = 0;
    const std::optional<qor::Scale> scale = std::sscanf(text.c_str(), "%d%c", &percent, &tail) == 1
                                                ? qor::Scale::exactly(percent)
                                                : std::nullopt;
    if (!scale) throw UsageError("--scale needs one of the zoom steps " + steps + " (percent), not \"" + text + "\"");
    return *scale;
}

// "X,Y,W,H" inside the editor's window.
qor::Rect area_option(const std::string& text) {
    int x = 0, y = 0, w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4 || x < 0 || y < 0 || w <= 0 ||
        h <= 0 || x + w > kWidth || y + h > kHeight)
        throw UsageError("--area needs X,Y,W,H inside the editor's " + std::to_string(kWidth) + " x " +
                         std::to_string(kHeight) + " pixels, not \"" + text + "\"");
    return {x, y, x + w, y + h};
}

// "ID" or "ID@X,Y".
EditorOptions::Click click_option(const std::string& text) {
    EditorOptions::Click c{};
    char tail = 0;
    unsigned id = 0;
    int x = 0, y = 0;
    if (std::sscanf(text.c_str(), "%u@%d,%d%c", &id, &x, &y, &tail) == 3 && x >= 0 && y >= 0) {
        c.id = id;
        c.x = x;
        c.y = y;
    } else if (std::sscanf(text.c_str(), "%u%c", &id, &tail) == 1) {
        c.id = id;
    } else {
        throw UsageError("--click needs a control id, or ID@X,Y for a point inside it, not \"" + text + "\"");
    }
    if (!layout::find_control(c.id)) throw UsageError("--click: the editor has no control " + std::to_string(c.id));
    return c;
}

// "FROM:TO", each as for --click.
EditorOptions::Click drag_option(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError("--drag needs FROM:TO with two controls, not \"" + text + "\"");
    EditorOptions::Click c = click_option(text.substr(0, colon));
    const EditorOptions::Click to = click_option(text.substr(colon + 1));
    c.kind = EditorOptions::Click::Kind::drag;
    c.to_id = to.id;
    c.to_x = to.x;
    c.to_y = to.y;
    return c;
}

// "X,Y": a point of the editor's window.
EditorOptions::Click point_option(const std::string& text) {
    EditorOptions::Click c{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &c.x, &c.y, &tail) != 2 || c.x < 0 || c.y < 0 || c.x >= kWidth ||
        c.y >= kHeight)
        throw UsageError("--point needs X,Y inside the editor's window, not \"" + text + "\"");
    c.kind = EditorOptions::Click::Kind::window_point;
    return c;
}

int digit(const std::string& option, const std::string& n, char last) {
    if (n.size() != 1 || n[0] < '1' || n[0] > last)
        throw UsageError(option + " needs a number from 1 to " + std::string(1, last));
    return n[0] - '0';
}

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
        if (a == "--set") {
            o.settings.push_back(setting_option(value()));
        } else if (a == "--scale") {
            o.scale = scale_option(value());
        } else if (screenshot && a == "--page") {
            o.page = value();
            if (o.page != "synth" && o.page != "effects") throw UsageError("--page needs synth or effects");
        } else if (screenshot && a == "--header") {
            o.header = digit(a, value(), '8');
        } else if (screenshot && a == "--wave") {
            o.wave = digit(a, value(), '4');
        } else if (screenshot && a == "--area") {
            o.area = area_option(value());
        } else if (screenshot && a == "--click") {
            o.clicks.push_back(click_option(value()));
        } else if (screenshot && a == "--drag") {
            o.clicks.push_back(drag_option(value()));
        } else if (screenshot && a == "--point") {
            o.clicks.push_back(point_option(value()));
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
    if (screenshot && !o.scale) o.scale = qor::Scale();   // pictures are comparable unless asked otherwise
    o.resolve();
    return o;
}

qor::Size device_size(qor::Scale zoom) { return Morvane::Editor::device_size_at(zoom); }

// The zoom whose window size this is (the editor's sizes are those of its zoom steps).
qor::Scale zoom_of(qor::Size device) { return qor::fitting_scale({kWidth, kHeight}, device); }

// The plug-in with the sound asked for, its editor open in a window of ours,
// at the zoom asked for or at the one it chooses, and the window at the
// editor's size whenever the editor asks for another.
struct OpenEditor {
    // whole_picture: for a picture of all of it, also beyond the screen.
    OpenEditor(const EditorOptions& o, bool whole_picture = false)
        : session(open_editor_session(o.format, o.plugin)),
          window(device_size(o.scale.value_or(qor::Scale())).width, device_size(o.scale.value_or(qor::Scale())).height,
                 "Morvane3") {
        if (whole_picture) window.keep_whole_picture();
        o.load_sound([&](const std::vector<std::uint8_t>& bytes) { return session->load_state(bytes); });
        change_settings(o.settings, [this] { return session->save_state(); },
                        [this](const std::vector<std::uint8_t>& bytes) { return session->load_state(bytes); });
        session->loop().add_fd(window.event_fd(), [this] { window.dispatch_events(); });
        session->open_editor(window.handle(), o.scale);
        if (o.scale) take_zoom(*o.scale);
        const std::optional<qor::Size> size = session->editor_size();
        if (!size) throw HostError("the plug-in gives no size for its editor");
        window.resize(size->width, size->height);
    }
    ~OpenEditor() {
        session->close_editor();
        session->loop().remove_fd(window.event_fd());
    }

    // The user's remembered zoom may have won over the host's: the host then
    // resizes the editor to the zoom's size, as a host that sets both does.
    void take_zoom(qor::Scale zoom) {
        const qor::Size wanted = device_size(zoom);
        if (session->editor_size() != wanted) session->set_editor_size(wanted);
        const std::optional<qor::Size> size = session->editor_size();
        if (size != wanted)
            throw HostError("the plug-in's editor does not take the zoom " + std::to_string(zoom.percent()) +
                            " %: it stays " + (size ? std::to_string(size->width) + " x " + std::to_string(size->height)
                                                    : std::string("without a size")));
    }

    // Turns the loop until the editor's timer has fired `ticks` more times.
    void settle(std::uint64_t ticks = kSettleTicks) {
        const std::uint64_t target = session->loop().timer_firings() + ticks;
        const auto deadline = HostLoop::Clock::now() + kPatience;
        while (session->loop().timer_firings() < target || !window.mapped()) {
            if (HostLoop::Clock::now() > deadline) throw HostError("the editor did not come up in time");
            turn(milliseconds(50));
        }
    }
    // One turn of the loop; the window follows a size the editor asked for.
    void turn(milliseconds max_wait) {
        session->turn(max_wait);
        window.dispatch_events();
        if (const std::optional<qor::Size> size = session->take_resize_request()) window.resize(size->width, size->height);
    }
    // The editor's zoom now, from its window's size.
    qor::Scale zoom() const { return zoom_of({window.width(), window.height()}); }

    std::unique_ptr<EditorSession> session;
    ToolWindow window;
};

volatile std::sig_atomic_t g_stop = 0;

void run_editor(const EditorOptions& o) {
    OpenEditor editor(o);
    struct sigaction action{};
    action.sa_handler = [](int) { g_stop = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    while (!editor.window.close_requested() && !g_stop) editor.turn(milliseconds(100));
}

// Where the middle of a control (or of one of its cells) lies in the editor's
// window, or the point (dx, dy) from its top-left; layout pixels.
XPoint centre_of(std::uint32_t id, int cell = -1, int cells = 1, int dx = -1, int dy = -1) {
    const layout::ControlPlace* place = layout::find_control(id);
    if (!place) throw HostError("the editor has no control " + std::to_string(id));
    qor::Rect r = place->rect;
    if (cell >= 0) {
        const std::int32_t w = r.width() / cells;
        r = {r.left + w * cell, r.top, r.left + w * (cell + 1), r.bottom};
    }
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    if (dx >= 0) {
        x = r.left + dx;
        y = r.top + dy;
    }
    for (layout::Container c = place->container; c != layout::Container::Root;) {
        const layout::ContainerPlace& parent = layout::container_place(c);
        x += parent.rect.left;
        y += parent.rect.top;
        c = parent.parent;
    }
    return {static_cast<short>(x), static_cast<short>(y)};
}

// Moves the pointer to a point of the editor's window (layout pixels, in the
// device pixel the point's layout pixel starts at) through XTEST.
Display* pointer_to(OpenEditor& editor, XPoint at) {
    Display* d = editor.window.display();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        throw HostError("the X display has no XTEST extension, which clicking into the editor needs");
    const ::Window target = editor.window.embedded();
    if (!target) throw HostError("the plug-in put no window into ours");
    int x = 0, y = 0;
    ::Window child = 0;
    const qor::Scale zoom = editor.zoom();
    XTranslateCoordinates(d, target, DefaultRootWindow(d), zoom.to_device(at.x), zoom.to_device(at.y), &x, &y, &child);
    // The pointer stays on the screen: a zoomed editor may reach beyond it.
    const int screen_width = DisplayWidth(d, DefaultScreen(d)), screen_height = DisplayHeight(d, DefaultScreen(d));
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height)
        throw HostError("the editor's point " + std::to_string(at.x) + "," + std::to_string(at.y) + " lies beyond the " +
                        std::to_string(screen_width) + " x " + std::to_string(screen_height) +
                        " screen at this zoom: clicking there needs a larger screen");
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    return d;
}

// A drag from one point of the editor's window to another, in steps the editor sees.
void drag(OpenEditor& editor, XPoint from, XPoint to) {
    Display* d = pointer_to(editor, from);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    editor.settle(2);
    for (int step = 1; step <= 8; ++step) {
        pointer_to(editor, {static_cast<short>(from.x + (to.x - from.x) * step / 8),
                            static_cast<short>(from.y + (to.y - from.y) * step / 8)});
        XSync(d, False);
        editor.settle(1);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    editor.settle();
}

// A left click at a point of the editor's window, as the user makes it.
void click(OpenEditor& editor, XPoint at) {
    Display* d = pointer_to(editor, at);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    // The pointer leaves, so that nothing shows as hovered.
    XTestFakeMotionEvent(d, DefaultScreen(d), DisplayWidth(d, DefaultScreen(d)) - 1,
                         DisplayHeight(d, DefaultScreen(d)) - 1, CurrentTime);
    XSync(d, False);
    editor.settle();
}

// area: device pixels of the editor's window.
void write_png(const OpenEditor& editor, ::Window target, const qor::Rect& area, const std::string& path) {
    Display* d = editor.window.display();
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, target, editor.window.handle(), area.left, area.top, &x, &y, &child);
    const int width = area.width(), height = area.height();
    const std::vector<std::uint32_t> pixels = editor.window.picture(x, y, width, height);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const std::uint32_t p : pixels) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3))
        throw HostError("\"" + path + "\": cannot write the picture");
}

void run_screenshot(const EditorOptions& o) {
    OpenEditor editor(o, true);
    editor.settle();
    if (!o.page.empty()) click(editor, centre_of(Morvane::number(Morvane::ControlId::PageSwitch), o.page == "effects" ? 1 : 0, 2));
    // The first header is selected when the editor opens; a click on it would open its type menu.
    if (o.header > 1) click(editor, centre_of(Morvane::number(Morvane::mod_header(o.header - 1))));
    for (const EditorOptions::Click& c : o.clicks) {
        switch (c.kind) {
        case EditorOptions::Click::Kind::control: click(editor, centre_of(c.id, -1, 1, c.x, c.y)); break;
        case EditorOptions::Click::Kind::window_point:
            click(editor, {static_cast<short>(c.x), static_cast<short>(c.y)});
            break;
        case EditorOptions::Click::Kind::drag:
            drag(editor, centre_of(c.id, -1, 1, c.x, c.y), centre_of(c.to_id, -1, 1, c.to_x, c.to_y));
            break;
        }
    }
    if (o.wave != 0) click(editor, centre_of(Morvane::number(Morvane::wave_display(o.wave - 1))));
    const ::Window target = editor.window.embedded();
    if (!target) throw HostError("the plug-in put no window into ours");
    write_png(editor, target, editor.zoom().to_device(o.area), o.output);
}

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

int editor(const std::vector<std::string>& args, const char* usage, std::ostream& err) {
    return command("editor", usage, [&] { run_editor(parse(args, false)); }, err);
}

int screenshot(const std::vector<std::string>& args, const char* usage, std::ostream& err) {
    return command("screenshot", usage, [&] { run_screenshot(parse(args, true)); }, err);
}

} // namespace morvane_tool
