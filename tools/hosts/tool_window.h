#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace morvane_tool {

// The tool's own top-level X11 window that a plug-in's editor is embedded
// in: the editor's size (the user does not resize it; the tool does when the
// editor's zoom changes), a title, and closing it through the window manager
// (WM_DELETE_WINDOW) is noted instead of killing the connection.
class ToolWindow {
public:
    // On $DISPLAY; throws HostError when there is no display.
    ToolWindow(int width, int height, const std::string& title);
    ~ToolWindow();
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    Display* display() const { return display_; }
    ::Window handle() const { return window_; }
    int event_fd() const { return ConnectionNumber(display_); }
    // Handles what arrived on the connection.
    void dispatch_events();
    bool close_requested() const { return close_requested_; }
    bool mapped() const { return mapped_; }
    // The plug-in's window inside this one (the first child), or 0.
    ::Window embedded() const;
    // Takes another size, the only one the window manager may give it.
    void resize(int width, int height);
    // From now on the server keeps every pixel of the window, also where it
    // lies beyond the screen (a zoomed editor is larger than many screens),
    // for picture(); throws HostError when the server cannot (no Composite
    // extension).
    void keep_whole_picture();
    // The pixels (0x00RRGGBB) of a rectangle of the window, embedded editor
    // included, row by row; throws HostError when the server gives none.
    std::vector<std::uint32_t> picture(int x, int y, int width, int height) const;
    int width() const { return width_; }
    int height() const { return height_; }

    // The keys typed into the window (the embedded editor takes none), as
    // the characters of their unshifted symbols, without the keyboard's own
    // repeats; and the moment the window loses the keyboard, after which no
    // release comes.
    std::function<void(char key, bool pressed)> on_key;
    std::function<void()> on_keyboard_lost;

private:
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom wm_protocols_ = 0;
    Atom wm_delete_ = 0;
    bool close_requested_ = false;
    bool mapped_ = false;
    bool whole_picture_ = false;
    int width_ = 0;
    int height_ = 0;
};

} // namespace morvane_tool
