/*
 * Opens a private X connection, creates one fixed-size window on it and turns what the connection
 * delivers into flags and callbacks. The constructor does the whole set-up and already handles the
 * first events; after that the caller watches the connection's descriptor and calls
 * dispatch_events, which alone updates the mapped and close flags. A new size goes to the size
 * hints and the window together. Reading pixels works on the window itself, or on the server's
 * stored pixmap once keep_whole_picture has run.
 */
#include "tools/hosts/tool_window.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include "tools/hosts/clap_host.h"

namespace morvane_tool {

namespace {

// The editor has the size of its zoom: the window manager offers no other.
void fix_size_hints(Display* display, ::Window window, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // Equal minimum and maximum leave the window manager a single size, so resize must replace
    // these hints too.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

} // namespace

ToolWindow::ToolWindow(int width, int height, const std::string& title) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw HostError("cannot open the X display (is DISPLAY set?)");
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XStoreName(display_, window_, title.c_str());
    width_ = width;
    height_ = height;
    // Set before the window is mapped, so the window manager finds the hints when it first places
    // the window.
    fix_size_hints(display_, window_, width, height);
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &wm_delete_, 1);
    XSelectInput(display_, window_, StructureNotifyMask | KeyPressMask | KeyReleaseMask | FocusChangeMask);
    // A held key repeats as presses only, not as release-press pairs.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    XMapWindow(display_, window_);
    // Waits until the server has handled the set-up; events that arrive meanwhile land in Xlib's
    // own queue.
    XSync(display_, False);
    dispatch_events();   // what the sync read no longer makes the descriptor readable
}

ToolWindow::~ToolWindow() {
    // The window goes while its connection is still open; its subwindows are destroyed with it.
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void ToolWindow::dispatch_events() {
    // XPending counts queued events and reads what has arrived, so XNextEvent has one to return
    // and does not block.
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == MapNotify && e.xmap.window == window_) mapped_ = true;
        else if (e.type == UnmapNotify && e.xunmap.window == window_) mapped_ = false;
        else if (e.type == DestroyNotify && e.xdestroywindow.window == window_) close_requested_ = true;
        else if ((e.type == KeyPress || e.type == KeyRelease) && on_key) {
            // The key's own symbol, whatever Shift or Caps Lock do to it.
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            // Symbols below 0x80 equal their ASCII codes: the A key gives 0x61, 'a'. Return
            // (0xFF0D) or the arrows lie above and are dropped.
            if (sym > 0 && sym < 0x80) on_key(static_cast<char>(sym), e.type == KeyPress);
        } else if (e.type == FocusOut && on_keyboard_lost) on_keyboard_lost();
        else if (e.type == ClientMessage && e.xclient.message_type == wm_protocols_ &&
                 static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_)
            close_requested_ = true;
    }
}

void ToolWindow::resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // The hints change first: going from 800 to 1200 wide, a window manager could otherwise hold
    // the window to the old maximum of 800.
    fix_size_hints(display_, window_, width, height);
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

void ToolWindow::keep_whole_picture() {
    int event_base = 0, error_base = 0;
    if (!XCompositeQueryExtension(display_, &event_base, &error_base))
        throw HostError("the X display has no Composite extension, which keeping the whole editor's picture needs");
    // Automatic: the server still shows the window as ever, from the pixmap it keeps.
    XCompositeRedirectWindow(display_, window_, CompositeRedirectAutomatic);
    XSync(display_, False);
    // Set only after the redirection was requested, because picture names the stored pixmap on the
    // strength of this flag.
    whole_picture_ = true;
}

std::vector<std::uint32_t> ToolWindow::picture(int x, int y, int width, int height) const {
    XSync(display_, False);
    // Named anew for each picture, since the server allocates another pixmap when the window is
    // resized or mapped again. Naming needs a mapped window.
    const Pixmap kept = whole_picture_ ? XCompositeNameWindowPixmap(display_, window_) : 0;
    XImage* image = XGetImage(display_, kept ? kept : window_, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // Frees the pixmap's name before the check below, so a failed read does not leave it behind.
    if (kept) XFreePixmap(display_, kept);
    if (!image) throw HostError("cannot read the editor's pixels from the X server");
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The pixel at (col, row) ends up at index row * width + col. The mask clears a possible
    // fourth byte: 0xFF102030 becomes 0x102030.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

::Window ToolWindow::embedded() const {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists children from the bottom of the stack up, so the first is the lowest one;
    // without children the list is null and the answer 0.
    if (!XQueryTree(display_, window_, &root, &parent, &children, &count)) return 0;
    const ::Window first = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return first;
}

} // namespace morvane_tool
