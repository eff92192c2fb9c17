#include "framework/gui/x11/x11_window.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <span>

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include "framework/gui/toolkit_font.h"
#include "framework/gui/tooltip.h"
#include "framework/gui/tooltip_face.h"
#include "framework/gui/window.h"
#include "framework/gui/x11/xsettings.h"

namespace qor {

std::unique_ptr<NativeWindow> make_native_window(Window& window) {
    return std::make_unique<x11::X11Window>(window);
}

} // namespace qor

namespace qor::x11 {

namespace {

constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
constexpr unsigned kCaptureEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

MouseFlags modifiers(unsigned state) {
    return {false, false, (state & ShiftMask) != 0, (state & ControlMask) != 0};
}

std::uint16_t key_state_word(unsigned state) {
    std::uint16_t word = 0;
    if (state & Button1Mask) word |= key_state::left_button;
    if (state & Button3Mask) word |= key_state::right_button;
    if (state & ShiftMask) word |= key_state::shift;
    if (state & ControlMask) word |= key_state::ctrl;
    return word;
}

} // namespace

bool X11Window::open(std::uintptr_t parent) {
    close();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("Cannot open the X display for the editor window\n", stderr);
        return false;
    }
    display_ = display;
    errors_ = {};
    watch_errors(display_, &errors_);
    screen_ = DefaultScreen(display_);

    // The buffer's 0x00RRGGBB words are copied as they are: that needs a
    // 24-bit true-colour visual with the usual channel masks.
    XVisualInfo info{};
    if (!XMatchVisualInfo(display_, screen_, 24, TrueColor, &info) || info.red_mask != 0xFF0000 ||
        info.green_mask != 0x00FF00 || info.blue_mask != 0x0000FF) {
        std::fputs("The X display has no 24-bit RGB visual for the editor window\n", stderr);
        close();
        return false;
    }
    visual_ = info.visual;
    const ::Window root = RootWindow(display_, screen_);
    if (visual_ == DefaultVisual(display_, screen_)) {
        colormap_ = DefaultColormap(display_, screen_);
    } else {
        colormap_ = XCreateColormap(display_, root, visual_, AllocNone);
        own_colormap_ = true;
    }

    XSetWindowAttributes attributes{};
    attributes.colormap = colormap_;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;   // every pixel comes from the buffer
    attributes.event_mask = kEditorEvents;
    const unsigned errors_before = errors_.count;
    handle_ = XCreateWindow(display_, static_cast<::Window>(parent), 0, 0, window_.width, window_.height, 0, 24,
                            InputOutput, visual_, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask,
                            &attributes);
    XSync(display_, False);
    if (errors_.count != errors_before) {
        std::fprintf(stderr, "Cannot create the editor window inside the host's window 0x%lx\n",
                     static_cast<unsigned long>(parent));
        destroyed_ = true;   // there is nothing to destroy
        close();
        return false;
    }
    gc_ = XCreateGC(display_, handle_, 0, nullptr);
    image_ = create_image(const_cast<std::uint32_t*>(window_.pixels()),
                          {static_cast<std::int32_t>(window_.width), static_cast<std::int32_t>(window_.height)});
    read_desktop_settings();
    XMapWindow(display_, handle_);
    XFlush(display_);
    handle_queued();
    return true;
}

void X11Window::close() {
    if (!display_) return;
    destroy_image(tooltip_image_);
    if (tooltip_) XDestroyWindow(display_, tooltip_);
    destroy_image(image_);
    if (gc_) XFreeGC(display_, gc_);
    if (handle_ && !destroyed_) XDestroyWindow(display_, handle_);
    if (own_colormap_) XFreeColormap(display_, colormap_);
    Display* display = display_;
    // Closing syncs: errors of the requests above (the host may have destroyed
    // its window and ours with it) still reach the log.
    XCloseDisplay(display);
    unwatch_errors(display, &errors_);
    display_ = nullptr;
    handle_ = 0;
    destroyed_ = false;
    visual_ = nullptr;
    colormap_ = 0;
    own_colormap_ = false;
    gc_ = nullptr;
    exposed_ = {};
    tooltip_ = 0;
    tooltip_size_ = {};
    clicks_.reset();
}

XImage* X11Window::create_image(std::uint32_t* pixels, Size size) {
    XImage* image = XCreateImage(display_, visual_, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels),
                                 static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 32,
                                 size.width * 4);
    // The words are in this machine's byte order; Xlib converts for a server with the other.
    if (image) image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image;
}

void X11Window::destroy_image(XImage*& image) {
    if (!image) return;
    image->data = nullptr;   // the pixels belong to their owner, not to the image
    XDestroyImage(image);
    image = nullptr;
}

void X11Window::read_desktop_settings() {
    DoubleClickDetector::Settings settings;
    char name[32];
    std::snprintf(name, sizeof name, "_XSETTINGS_S%d", screen_);
    const Atom selection = XInternAtom(display_, name, True);
    const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", True);
    const ::Window owner = selection != None ? XGetSelectionOwner(display_, selection) : None;
    if (owner != None && property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, owner, property, 0, 0x4000, False, AnyPropertyType, &type, &format, &count,
                               &remaining, &data) == Success &&
            data && format == 8) {
            const std::span<const std::uint8_t> bytes(data, count);
            if (auto time = xsettings_integer(bytes, "Net/DoubleClickTime"); time && *time > 0 && *time <= 5000)
                settings.time_ms = static_cast<std::uint32_t>(*time);
            if (auto distance = xsettings_integer(bytes, "Net/DoubleClickDistance");
                distance && *distance >= 0 && *distance <= 100)
                settings.distance = *distance;
        }
        if (data) XFree(data);
    }
    clicks_.configure(settings);
}

void X11Window::capture_pointer() {
    if (!display_ || destroyed_) return;
    // Turns the press's implicit grab into one that outlasts the release.
    XGrabPointer(display_, handle_, False, kCaptureEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
}

void X11Window::release_pointer() {
    if (!display_) return;
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

Point X11Window::to_screen(Point p) const {
    if (!display_ || destroyed_) return p;
    int x = p.x, y = p.y;
    ::Window child = 0;
    if (!XTranslateCoordinates(display_, handle_, RootWindow(display_, screen_), p.x, p.y, &x, &y, &child))
        return p;
    return {x, y};
}

Rect X11Window::screen_rect() const {
    return {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

void X11Window::dispatch_events() {
    while (display_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Of consecutive moves only the last one counts.
        while (event.type == MotionNotify && XEventsQueued(display_, QueuedAlready) > 0) {
            XEvent next;
            XPeekEvent(display_, &next);
            if (next.type != MotionNotify || next.xany.window != event.xany.window) break;
            XNextEvent(display_, &event);
        }
        handle(event);
    }
}

void X11Window::handle_queued() {
    while (display_ && XQLength(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

void X11Window::tick() {
    if (!display_) return;
    dispatch_events();
    if (display_) flush_dirty();
    handle_queued();
}

void X11Window::flush(Rect area) {
    area = intersected(area, {0, 0, static_cast<std::int32_t>(window_.width), static_cast<std::int32_t>(window_.height)});
    if (area.empty()) return;
    window_.paint(area);
    if (destroyed_) return;
    XPutImage(display_, handle_, gc_, image_, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
    XFlush(display_);
}

void X11Window::flush_dirty() {
    const Rect area = united(window_.take_dirty(), exposed_);
    exposed_ = {};
    flush(area);
}

void X11Window::handle(const XEvent& event) {
    if (tooltip_ && event.xany.window == tooltip_) {
        if (event.type == Expose && event.xexpose.count == 0) put_tooltip();
        return;
    }
    if (event.xany.window != handle_) return;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        exposed_ = united(exposed_, {e.x, e.y, e.x + e.width, e.y + e.height});
        if (e.count == 0) {
            const Rect area = exposed_;
            exposed_ = {};
            flush(area);
        }
        break;
    }
    case ButtonPress:
        handle_button(event.xbutton, true);
        break;
    case ButtonRelease:
        handle_button(event.xbutton, false);
        break;
    case MotionNotify:
        window_.mouse_move(event.xmotion.x, event.xmotion.y, modifiers(event.xmotion.state));
        break;
    case LeaveNotify:
        if (event.xcrossing.detail != NotifyInferior) window_.pointer_left();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == handle_) destroyed_ = true;
        break;
    default:
        break;
    }
}

void X11Window::handle_button(const XButtonEvent& e, bool press) {
    switch (e.button) {
    case Button1:
    case Button3: {
        if (!press) {
            window_.mouse_up(e.x, e.y);
            break;
        }
        MouseFlags flags = modifiers(e.state);
        (e.button == Button1 ? flags.left : flags.right) = true;
        if (clicks_.press(static_cast<int>(e.button), e.x, e.y, static_cast<std::uint32_t>(e.time)))
            window_.double_click(e.x, e.y, flags);
        else
            window_.mouse_down(e.x, e.y, flags);
        break;
    }
    case Button4:   // one wheel notch away from the user
    case Button5:
        if (press) window_.wheel(e.x, e.y, e.button == Button4 ? 120 : -120, key_state_word(e.state));
        break;
    default:
        // Other buttons are not reported, but they break a double click.
        if (press) clicks_.press(static_cast<int>(e.button), e.x, e.y, static_cast<std::uint32_t>(e.time));
        break;
    }
}

::Window X11Window::create_popup(const Rect& at, long events, const char* window_type) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = colormap_;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.save_under = True;
    attributes.event_mask = events;
    const ::Window popup = XCreateWindow(
        display_, RootWindow(display_, screen_), at.left, at.top, static_cast<unsigned>(std::max(at.width(), 1)),
        static_cast<unsigned>(std::max(at.height(), 1)), 0, 24, InputOutput, visual_,
        CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWSaveUnder | CWEventMask, &attributes);
    // Compositors and window-manager tools tell popups apart by their type.
    const Atom type_property = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom type = XInternAtom(display_, window_type, False);
    XChangeProperty(display_, popup, type_property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    return popup;
}

void X11Window::show_tooltip(std::string_view text, Point anchor) {
    if (!display_ || destroyed_) return;
    const BitmapFont& font = toolkit_font();
    if (!tooltip_) {
        if (tooltip_pixels_.empty()) {
            tooltip_capacity_ = tooltip_face::largest(font, Tooltip::kMaxText);
            tooltip_pixels_.resize(static_cast<std::size_t>(tooltip_capacity_.width) * tooltip_capacity_.height);
        }
        tooltip_ = create_popup({0, 0, 1, 1}, ExposureMask, "_NET_WM_WINDOW_TYPE_TOOLTIP");
        // The pointer passes through the tooltip to whatever lies below it.
        int event_base = 0, error_base = 0;
        if (XShapeQueryExtension(display_, &event_base, &error_base))
            XShapeCombineRectangles(display_, tooltip_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        tooltip_image_ = create_image(tooltip_pixels_.data(), tooltip_capacity_);
    }
    const std::string_view shown = text.substr(0, Tooltip::kMaxText);
    tooltip_size_ = tooltip_face::size(font, shown);
    tooltip_size_.width = std::min(tooltip_size_.width, tooltip_capacity_.width);
    tooltip_face::draw({tooltip_pixels_.data(), tooltip_capacity_.width, tooltip_capacity_.height, tooltip_capacity_.width},
                       font, shown);
    const Rect at = tooltip_face::place(to_screen(anchor), tooltip_size_, screen_rect());
    XMoveResizeWindow(display_, tooltip_, at.left, at.top, static_cast<unsigned>(tooltip_size_.width),
                      static_cast<unsigned>(tooltip_size_.height));
    XMapRaised(display_, tooltip_);
    put_tooltip();
}

void X11Window::put_tooltip() {
    if (!tooltip_ || tooltip_size_.width <= 0) return;
    XPutImage(display_, tooltip_, gc_, tooltip_image_, 0, 0, 0, 0, static_cast<unsigned>(tooltip_size_.width),
              static_cast<unsigned>(tooltip_size_.height));
    XFlush(display_);
}

void X11Window::hide_tooltip() {
    if (!display_ || !tooltip_) return;
    XUnmapWindow(display_, tooltip_);
    XFlush(display_);
}

} // namespace qor::x11
