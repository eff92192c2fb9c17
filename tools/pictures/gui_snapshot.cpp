// gui_snapshot: shows a small editor on an X display (an Xvfb will do) with
// the toolkit's tooltip and an open popup menu, and writes what the server
// shows into two PNG files, so anyone can look at them.
//
//     gui_snapshot TOOLTIP.png MENU.png
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stb/stb_image_write.h>

#include "framework/gui/editor.h"
#include "framework/gui/menu_face.h"
#include "framework/gui/path.h"
#include "framework/gui/pixels.h"
#include "framework/gui/popup_menu.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "framework/gui/toolkit_font.h"
#include "tools/hosts/x11_popup_lookup.h"
#include "widgets/common/widget_container.h"

namespace {

constexpr int kWidth = 360, kHeight = 170;
// The captures below work from these root coordinates and do not ask the server where the window
// is, so it has to stand exactly here for the pictures to line up.
constexpr int kParentX = 40, kParentY = 40;

// A knob: a value ring around a pointer, and its name below.
class Knob : public qor::Control {
public:
    // Builds the three shapes once, so draw() only renders them. Angles are in radians with y
    // pointing down: the track starts at 135 degrees, lower left, and runs 270 degrees clockwise
    // over the top to the lower right. A value of 0.5 gives 4.712, which points straight up. The
    // value is expected in 0 to 1 and is not clamped.
    Knob(qor::Editor& editor, std::int32_t x, std::int32_t y, const char* name, float value)
        : Control(editor, x, y, 64, 70), name_(name) {
        const float start = 2.356f, span = 4.712f;
        stroke(track_, start, start + span, 3.0f);
        stroke(ring_, start, start + span * value, 3.0f);
        const float a = start + span * value;
        qor::Stroker s;
        s.set_width(2.0f);
        s.add_vertex(32.0f, 28.0f, qor::path_cmd::move_to);
        s.add_vertex(32.0f + 14.0f * std::cos(a), 28.0f + 14.0f * std::sin(a), qor::path_cmd::line_to);
        qor::add_path(pointer_, s);
        pointer_.sort();
    }
    void draw(qor::Canvas canvas, qor::Rect clip) override {
        // The order matters: the ring covers the lower part of the track, and the pointer comes
        // last.
        track_.render(canvas, &clip, 0xFF44474B);
        ring_.render(canvas, &clip, 0xFFD94A34);
        pointer_.render(canvas, &clip, 0xFFF1EADD);
        // Centres by the measured extent, right minus left: a name 40 wide in the 64 wide knob
        // leaves 12 on either side.
        const qor::TextExtent e = qor::measure_text(qor::toolkit_font(), name_);
        qor::draw_text(canvas, qor::toolkit_font(), (width() - e.right + e.left) / 2, 54, 0xFFE1E1E0, name_);
    }

private:
    static void stroke(qor::Rasterizer& r, float from, float to, float width) {
        qor::Stroker s;
        s.set_width(width);
        // 49 points make 48 straight segments, each about 2 pixels long on the full track of
        // radius 22. The first point has to be a move_to to open the path.
        for (int i = 0; i <= 48; ++i) {
            const float t = from + (to - from) * static_cast<float>(i) / 48.0f;
            s.add_vertex(32.0f + 22.0f * std::cos(t), 28.0f + 22.0f * std::sin(t),
                         i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
        }
        qor::add_path(r, s);
        r.sort();
    }
    qor::Rasterizer track_, ring_, pointer_;
    // Not copied, so the text must outlive the knob; the names used here are string literals.
    const char* name_;
};

// A dropdown face showing the chosen filter.
class Dropdown : public qor::Control {
public:
    Dropdown(qor::Editor& editor, std::int32_t x, std::int32_t y) : Control(editor, x, y, 130, 22) {}
    void draw(qor::Canvas canvas, qor::Rect) override {
        qor::fill_rect(canvas, {2, 2, width() - 2, height() - 2}, 0xFF161A1F);
        qor::draw_frame(canvas, 0, 0, width(), height());
        // The same text as entry 1 of the menu in main(), the one that gets checked there.
        qor::draw_text(canvas, qor::toolkit_font(), 8, 3, 0xFFE1E1E0, "MO Lowpass 4");
    }
};

// Member order matters. The editor comes first because the root and the controls are constructed
// with it, and the background precedes the root, whose painter is given its address. Destruction
// runs the other way, so the controls go before the editor.
struct DemoEditor {
    qor::Editor editor{kWidth, kHeight};
    qor::ColorImage background{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
    Morvane::WidgetContainer root{editor, 0, 0, kWidth, kHeight};
    Knob cutoff{editor, 20, 26, "Cutoff", 0.62f};
    Knob resonance{editor, 100, 26, "Resonance", 0.3f};
    Knob drive{editor, 180, 26, "Drive", 0.8f};
    Dropdown filter{editor, 20, 128};

    DemoEditor() {
        const qor::Canvas c = background.view();
        qor::fill_rect(c, {0, 0, kWidth, kHeight}, 0xFF23272B);
        qor::fill_rect(c, {8, 8, kWidth - 8, kHeight - 8}, 0xFF2E3236);
        qor::draw_frame(c, 8, 8, kWidth - 16, kHeight - 16);
        qor::draw_text(c, qor::toolkit_font(), 16, 12, 0xFF97B2B2, "FILTER 1");
        root.background = Morvane::ImageCopyPainter{&background};
        for (qor::Control* child : std::initializer_list<qor::Control*>{&cutoff, &resonance, &drive, &filter})
            root.add(*child);
        editor.root = &root;
    }
};

// The host's loop for a while.
void pump(qor::Window& window, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd fd{window.event_fd(), POLLIN, 0};
        // Waits at most 16 ms, so tick() keeps running when no events arrive; a ready descriptor
        // ends the wait early.
        if (poll(&fd, 1, 16) > 0) window.dispatch_events();
        window.tick();
    }
}

// The host's loop until done() holds, for at most a few seconds; false then.
bool pump_until(qor::Window& window, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // done() is tested before the deadline, so a condition met by the last pass still counts, and
    // one that holds at the start returns true without dispatching anything.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        pollfd fd{window.event_fd(), POLLIN, 0};
        if (poll(&fd, 1, 16) > 0) window.dispatch_events();
        window.tick();
    }
    return true;
}

// Reads the root window rather than the editor's, so the tooltip and the menu are caught even
// where they reach outside the parent window. The rectangle must lie wholly inside the screen, or
// the server refuses the request.
bool write_png(Display* display, int x, int y, int w, int h, const std::string& path) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(w) * h * 3);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // The shifts expect a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0
            // to 7.
            const unsigned long p = XGetPixel(image, col, row);
            rgb.push_back(static_cast<std::uint8_t>(p >> 16));
            rgb.push_back(static_cast<std::uint8_t>(p >> 8));
            rgb.push_back(static_cast<std::uint8_t>(p));
        }
    XDestroyImage(image);
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

using tool_x11::find_menu;

} // namespace

// Plays the host: creates a parent window on its own connection, opens the editor in it, and takes
// one picture with the tooltip and one with the menu. Returns 0 only when both were written and
// the menu was answered, otherwise 2.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: gui_snapshot TOOLTIP.png MENU.png\n", stderr);
        return 2;
    }
    Display* host = XOpenDisplay(nullptr);
    if (!host) {
        std::fputs("gui_snapshot: no X display (set DISPLAY, for example to an Xvfb)\n", stderr);
        return 2;
    }
    const ::Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), kParentX, kParentY, kWidth, kHeight, 0, 0, 0);
    XMapWindow(host, parent);
    // Xlib buffers requests. The sync makes sure the server knows the parent before its id goes to
    // the editor, which is not handed this connection.
    XSync(host, False);
    DemoEditor demo;
    if (!demo.editor.open(parent)) return 2;
    pump(demo.editor, 200);

    // The tooltip a knob shows while it is turned: centred 12 pixels below it.
    const qor::Point anchor = demo.drive.to_window(demo.drive.width() / 2, demo.drive.height() + 12);
    // For the Drive knob at (180, 26), 64 x 70 in size, the anchor is (212, 108) in the window.
    demo.editor.tooltip.show("Filter1 Drive  12.5 dB", anchor.x, anchor.y);
    pump(demo.editor, 200);
    // Leaves 10 pixels around the window at the left, top and right, and 30 below it for a tooltip
    // that hangs over the edge.
    bool ok = write_png(host, kParentX - 10, kParentY - 10, kWidth + 20, kHeight + 40, argv[1]);
    demo.editor.tooltip.hide();

    // The dropdown's menu, its entry in force marked, open with the pointer on its second entry.
    qor::PopupMenu menu{demo.editor};
    for (const char* name : std::initializer_list<const char*>{"SK Lowpass 2", "MO Lowpass 4", "SK Highpass 2", nullptr,
                                                               "Bandpass", "Notch", "Comb+"})
        menu.append(name);
    menu.check_only(1);   // the filter in force, which the pointer is on
    // The menu is answered through the editor's own dispatch: the loop
    // below runs on while it is open.
    bool answered = false;
    const qor::Point corner = demo.filter.to_window(0, demo.filter.height());
    // Whatever index arrives, the callback counts as an answer, so closing the menu without a
    // choice will do. It refers to a local of main(), hence the wait for it further down.
    menu.show_at(corner.x, corner.y, [&](int) { answered = true; });
    ::Window m = 0;
    // The result can be ignored: on a timeout m stays 0, the picture is skipped and shot remains
    // false.
    pump_until(demo.editor, [&] { return (m = find_menu(host)) != 0; });
    bool shot = false;
    if (m) {
        XWindowAttributes a{};
        XGetWindowAttributes(host, m, &a);
        const qor::Rect row = qor::menu_face::entry_rect(menu.entries(), a.width, 1);
        // The row is in menu coordinates, while the fake motion wants root ones. a.x and a.y are
        // relative to the menu's parent, so this sum holds for a menu that is a direct child of
        // the root.
        XTestFakeMotionEvent(host, DefaultScreen(host), a.x + 60, a.y + (row.top + row.bottom) / 2, CurrentTime);
        XSync(host, False);
        // Polls one pixel just inside the row's corner until it has the hover colour, so the
        // picture is taken after the highlight is painted and not after a guessed delay. The top
        // byte is masked off on both sides because only the colour counts.
        const bool lit = pump_until(demo.editor, [&] {
            XImage* pixel = XGetImage(host, m, row.left + 1, row.top + 1, 1, 1, AllPlanes, ZPixmap);
            if (!pixel) return false;
            const unsigned long p = XGetPixel(pixel, 0, 0) & 0xFFFFFFu;
            XDestroyImage(pixel);
            return p == (qor::menu_face::kHoverFill & 0xFFFFFFu);
        });
        shot = lit && write_png(host, kParentX - 10, kParentY - 10, kWidth + 20, kHeight + 130, argv[2]);
    }
    // Sent even if no menu was found, so that one showing up late is closed too. Press and release
    // are both needed, or the key would stay down on the server.
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, XK_Escape), False, CurrentTime);
    XSync(host, False);
    pump_until(demo.editor, [&] { return answered; });
    ok = ok && shot && answered;
    // Closes the editor while its parent still exists: closing the host connection destroys the
    // parent and every window inside it.
    demo.editor.close();
    XCloseDisplay(host);
    // A failure can still leave a picture on disk, for example the tooltip's when the menu never
    // lit up, so callers should go by the exit status.
    if (!ok) {
        std::fputs("gui_snapshot: could not take the pictures\n", stderr);
        return 2;
    }
    std::printf("wrote %s and %s\n", argv[1], argv[2]);
    return 0;
}
