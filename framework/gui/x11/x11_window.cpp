#include "framework/gui/x11/x11_window.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <span>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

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
                               EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
// The limit is 16384 pixels: an area of 200x80 (16000) goes through the connection, one of 200x82
// (16400) through shared memory.
constexpr std::size_t kSharedPutMinPixels = 128 * 128;
constexpr unsigned kCaptureEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

// Maps a new buffer's pages in one call rather than one fault per page as
// the first fill touches them: a 200 % window has 2,700 of them. Kernels
// before 5.14 refuse the advice, and the fill faults them in as before.
void prefault(void* pixels, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    madvise(pixels, bytes, MADV_POPULATE_WRITE);
#else
    (void)pixels, (void)bytes;
#endif
}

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

X11Window::~X11Window() {
    close();
    // Detached here and not in close, because Window keeps using these pixels across a close and a
    // new open.
    if (shm_pixels_) shmdt(shm_pixels_);
}

std::span<std::uint32_t> X11Window::allocate_pixels(Size size) {
    const std::size_t count = static_cast<std::size_t>(std::max(size.width, 0)) * std::max(size.height, 0);
    // The new buffer before the old one goes: without memory the old one stays.
    int id = -1;
    std::uint32_t* shared = nullptr;
    std::vector<std::uint32_t> heap;
    if (count > 0) {
        id = shmget(IPC_PRIVATE, count * sizeof(std::uint32_t), IPC_CREAT | 0600);
        if (id >= 0) {
            void* pixels = shmat(id, nullptr, 0);
            // Marked for removal at once: the system frees it when the last
            // user detaches, even after a crash; attaching stays possible.
            shmctl(id, IPC_RMID, nullptr);
            if (pixels != reinterpret_cast<void*>(-1)) {
                shared = static_cast<std::uint32_t*>(pixels);
                prefault(shared, count * sizeof(std::uint32_t));
            } else {
                id = -1;
            }
        }
    }
    if (!shared) heap.resize(count);
    if (display_) release_buffer();
    if (shm_pixels_) shmdt(shm_pixels_);
    shm_id_ = id;
    shm_pixels_ = shared;
    heap_pixels_ = std::move(heap);
    buffer_size_ = size;
    std::uint32_t* pixels = shared ? shared : heap_pixels_.data();
    if (display_) show_buffer(pixels);
    return {pixels, count};
}

void X11Window::release_buffer() {
    finish_shared_put();
    if (shm_attached_) XShmDetach(display_, &shm_info_);
    destroy_image(shm_image_);
    shm_attached_ = false;
    shm_in_flight_ = false;
    destroy_image(image_);
}

void X11Window::show_buffer(std::uint32_t* pixels) {
    image_ = create_image(pixels, buffer_size_);
    attach_shared_memory();
    if (!destroyed_)
        XResizeWindow(display_, handle_, static_cast<unsigned>(std::max(buffer_size_.width, 1)),
                      static_cast<unsigned>(std::max(buffer_size_.height, 1)));
    XFlush(display_);
}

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
    xembed_.prepare(display_);
    const unsigned errors_before = errors_.count;
    handle_ = XCreateWindow(display_, static_cast<::Window>(parent), 0, 0,
                            static_cast<unsigned>(std::max(buffer_size_.width, 1)),
                            static_cast<unsigned>(std::max(buffer_size_.height, 1)), 0, 24,
                            InputOutput, visual_, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask,
                            &attributes);
    xembed_.start(handle_);
    XSync(display_, False);
    if (errors_.count != errors_before) {
        std::fprintf(stderr, "Cannot create the editor window inside the host's window 0x%lx\n",
                     static_cast<unsigned long>(parent));
        destroyed_ = true;   // there is nothing to destroy
        close();
        return false;
    }
    gc_ = XCreateGC(display_, handle_, 0, nullptr);
    image_ = create_image(const_cast<std::uint32_t*>(window_.pixels()), buffer_size_);
    attach_shared_memory();
    read_desktop_settings();
    XMapWindow(display_, handle_);
    XFlush(display_);
    handle_queued();
    return true;
}

void X11Window::close() {
    if (!display_) return;
    close_menu();   // nobody is left to hear the answer
    destroy_image(tooltip_image_);
    if (tooltip_) XDestroyWindow(display_, tooltip_);
    if (shm_attached_) XShmDetach(display_, &shm_info_);
    destroy_image(shm_image_);
    shm_attached_ = false;
    shm_in_flight_ = false;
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
    xembed_.stop();
}

// The image borrows the pixels and copies nothing, so they must outlive it. Rows are packed at
// four bytes a pixel: a width of 800 gives 3200 bytes per line.
XImage* X11Window::create_image(std::uint32_t* pixels, Size size) {
    XImage* image = XCreateImage(display_, visual_, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels),
                                 static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 32,
                                 size.width * 4);
    // The words are in this machine's byte order; Xlib converts for a server with the other.
    if (image) image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image;
}

// XDestroyImage frees the data of an ordinary image along with it, so the pointer is cleared
// first. Nulling the caller's pointer makes a second call harmless.
void X11Window::destroy_image(XImage*& image) {
    if (!image) return;
    image->data = nullptr;   // the pixels belong to their owner, not to the image
    XDestroyImage(image);
    image = nullptr;
}

void X11Window::attach_shared_memory() {
    // Only a server on this machine sees this machine's segments.
    const char* name = DisplayString(display_);
    const bool local = name && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
    if (shm_id_ < 0 || !local || !XShmQueryExtension(display_)) return;
    shm_info_ = {};
    shm_info_.shmid = shm_id_;
    shm_info_.shmaddr = reinterpret_cast<char*>(shm_pixels_);
    shm_info_.readOnly = True;
    shm_image_ = XShmCreateImage(display_, visual_, 24, ZPixmap, shm_info_.shmaddr, &shm_info_,
                                 static_cast<unsigned>(buffer_size_.width), static_cast<unsigned>(buffer_size_.height));
    const int native_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (!shm_image_ || shm_image_->bytes_per_line != buffer_size_.width * 4 ||
        shm_image_->bits_per_pixel != 32 || shm_image_->byte_order != native_order) {
        destroy_image(shm_image_);
        return;
    }
    const unsigned errors_before = errors_.count;
    XShmAttach(display_, &shm_info_);
    XSync(display_, False);
    if (errors_.count != errors_before) {   // refused: the copies go through the connection
        destroy_image(shm_image_);
        return;
    }
    shm_attached_ = true;
    shm_completion_ = XShmGetEventBase(display_) + ShmCompletion;
}

// Waits until the server has finished reading the segment; painting earlier could change pixels
// still being copied. After XSync the server has processed the put, so its completion event is in
// the queue if one was sent. The flag is cleared either way, so a missing event cannot block later
// paints.
void X11Window::finish_shared_put() {
    if (!shm_in_flight_) return;
    XEvent event;
    if (!XCheckTypedEvent(display_, shm_completion_, &event)) {
        XSync(display_, False);
        XCheckTypedEvent(display_, shm_completion_, &event);
    }
    shm_in_flight_ = false;
}

void X11Window::read_desktop_settings() {
    DoubleClickDetector::Settings settings;
    char name[32];
    std::snprintf(name, sizeof name, "_XSETTINGS_S%d", screen_);
    // With True the atom is looked up but not created: None means that no settings manager ever
    // used the name, and the defaults stay.
    const Atom selection = XInternAtom(display_, name, True);
    const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", True);
    const ::Window owner = selection != None ? XGetSelectionOwner(display_, selection) : None;
    if (owner != None && property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so 0x4000 reads at most 65536 bytes.
        if (XGetWindowProperty(display_, owner, property, 0, 0x4000, False, AnyPropertyType, &type, &format, &count,
                               &remaining, &data) == Success &&
            data && format == 8) {
            const std::span<const std::uint8_t> bytes(data, count);
            // A value outside the accepted range is ignored and leaves the default in place: 1 to
            // 5000 for the time, 0 to 100 for the distance.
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
    // What arrives while these are handled waits for the next call: a
    // pointer that moves faster than its moves are handled must not keep
    // the host's thread here.
    if (display_) handle_events(XPending(display_));
}

void X11Window::handle_queued() {
    if (display_) handle_events(XQLength(display_));
}

bool X11Window::handle_events(int count) {
    const std::weak_ptr<char> alive = alive_;
    // A handler may take events out of the queue (a shared-memory
    // completion): the queue's length bounds the count too.
    while (count > 0 && display_ && XQLength(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        --count;
        // Of consecutive moves only the last one counts.
        while (event.type == MotionNotify && count > 0 && XQLength(display_) > 0) {
            XEvent next;
            XPeekEvent(display_, &next);
            if (next.type != MotionNotify || next.xany.window != event.xany.window) break;
            XNextEvent(display_, &event);
            --count;
        }
        handle(event);
        if (alive.expired()) return false;
    }
    return true;
}

void X11Window::sync() {
    if (!display_) return;
    XSync(display_, False);
    handle_queued();
}

void X11Window::tick() {
    if (!display_) return;
    const std::weak_ptr<char> alive = alive_;
    dispatch_events();
    if (alive.expired() || !display_) return;
    if (menu_ && !menu_->grabbed && !grab_for_menu()) return;
    if (!display_) return;
    flush_dirty();
    handle_queued();
}

void X11Window::flush(Rect area) {
    area = intersected(area, {0, 0, static_cast<std::int32_t>(window_.width), static_cast<std::int32_t>(window_.height)});
    if (area.empty()) return;
    finish_shared_put();
    window_.paint(area);
    if (destroyed_) return;
    // The device pixels the layout area covers, inside the buffer.
    area = intersected(window_.scale().to_device(area), {0, 0, buffer_size_.width, buffer_size_.height});
    if (area.empty()) return;
    const unsigned w = static_cast<unsigned>(area.width()), h = static_cast<unsigned>(area.height());
    // Small areas travel faster through the connection than with the
    // shared-memory round of a completion event.
    if (shm_attached_ && static_cast<std::size_t>(w) * h >= kSharedPutMinPixels) {
        XShmPutImage(display_, handle_, gc_, shm_image_, area.left, area.top, area.left, area.top, w, h, True);
        shm_in_flight_ = true;
    } else {
        XPutImage(display_, handle_, gc_, image_, area.left, area.top, area.left, area.top, w, h);
    }
    XFlush(display_);
}

void X11Window::flush_dirty() {
    // Takes along exposed parts whose series has not ended yet, so they are not painted a second
    // time for the same exposure.
    const Rect area = united(window_.take_dirty(), exposed_);
    exposed_ = {};
    flush(area);
}

void X11Window::handle(const XEvent& event) {
    if (menu_ && event.xany.window == menu_->window) {
        handle_menu(event);
        return;
    }
    if (tooltip_ && event.xany.window == tooltip_) {
        if (event.type == Expose && event.xexpose.count == 0) put_tooltip();
        return;
    }
    if (event.xany.window != handle_) return;
    if (event.type == shm_completion_) {
        shm_in_flight_ = false;
        return;
    }
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        // Kept as the layout area that covers the device pixels exposed.
        exposed_ = united(exposed_, window_.scale().covering_layout({e.x, e.y, e.x + e.width, e.y + e.height}));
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
    case MotionNotify: {
        const Point p = window_.scale().to_layout(Point{event.xmotion.x, event.xmotion.y});
        window_.mouse_move(p.x, p.y, modifiers(event.xmotion.state));
        break;
    }
    case LeaveNotify:
        if (event.xcrossing.detail != NotifyInferior) window_.pointer_left();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == handle_) destroyed_ = true;
        break;
    case FocusIn:
    case FocusOut:
        handle_focus(event.xfocus);
        break;
    case ClientMessage:
        handle_xembed(event.xclient);
        break;
    default:
        break;
    }
}

void X11Window::handle_button(const XButtonEvent& e, bool press) {
    // Controls see layout pixels; the double-click distance stays the desktop's, in device pixels.
    const Point p = window_.scale().to_layout(Point{e.x, e.y});
    switch (e.button) {
    case Button1:
    case Button3: {
        if (!press) {
            window_.mouse_up(p.x, p.y);
            break;
        }
        MouseFlags flags = modifiers(e.state);
        (e.button == Button1 ? flags.left : flags.right) = true;
        if (clicks_.press(static_cast<int>(e.button), e.x, e.y, static_cast<std::uint32_t>(e.time)))
            window_.double_click(p.x, p.y, flags);
        else
            window_.mouse_down(p.x, p.y, flags);
        break;
    }
    case Button4:   // one wheel notch away from the user
    case Button5:
        if (press) window_.wheel(p.x, p.y, e.button == Button4 ? 120 : -120, key_state_word(e.state));
        break;
    default:
        // Other buttons are not reported, but they break a double click.
        if (press) clicks_.press(static_cast<int>(e.button), e.x, e.y, static_cast<std::uint32_t>(e.time));
        break;
    }
}

void X11Window::handle_focus(const XFocusChangeEvent& e) {
    // A keyboard grab (a menu's) moves the focus only for a while, and a
    // move into one of the window's own children keeps it.
    if (e.mode == NotifyGrab || e.mode == NotifyUngrab) return;
    if (e.type == FocusOut && e.detail == NotifyInferior) return;
    window_.focus_changed(e.type == FocusIn);
}

void X11Window::handle_xembed(const XClientMessageEvent& e) {
    switch (xembed_.read(e)) {
    case XEmbedClient::Message::focus_in:
        window_.focus_changed(true);
        break;
    case XEmbedClient::Message::focus_out:
        window_.focus_changed(false);
        break;
    default:   // the embedder and its activation are kept in xembed_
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
    // X refuses windows of zero width or height, so each side is at least 1.
    const ::Window popup = XCreateWindow(
        display_, RootWindow(display_, screen_), at.left, at.top, static_cast<unsigned>(std::max(at.width(), 1)),
        static_cast<unsigned>(std::max(at.height(), 1)), 0, 24, InputOutput, visual_,
        CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWSaveUnder | CWEventMask, &attributes);
    // Compositors and window-manager tools tell popups apart by their type.
    const Atom type_property = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom type = XInternAtom(display_, window_type, False);
    // Xlib expects format 32 data as an array of long, whatever its size; an Atom is an unsigned
    // long, so its address can be passed directly.
    XChangeProperty(display_, popup, type_property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    return popup;
}

void X11Window::show_tooltip(std::string_view text, Point anchor) {
    if (!display_ || destroyed_) return;
    const Scale scale = window_.scale();
    const BitmapFont& font = toolkit_font(scale);
    // Room for the widest tooltip at the window's zoom, made once per zoom.
    if (tooltip_pixels_.empty() || tooltip_scale_ != scale) {
        destroy_image(tooltip_image_);
        tooltip_scale_ = scale;
        tooltip_capacity_ = scale.to_device(tooltip_face::largest(font, Tooltip::kMaxText));
        tooltip_pixels_.assign(static_cast<std::size_t>(tooltip_capacity_.width) * tooltip_capacity_.height, 0);
    }
    if (!tooltip_) {
        tooltip_ = create_popup({0, 0, 1, 1}, ExposureMask, "_NET_WM_WINDOW_TYPE_TOOLTIP");
        // The pointer passes through the tooltip to whatever lies below it.
        int event_base = 0, error_base = 0;
        if (XShapeQueryExtension(display_, &event_base, &error_base))
            XShapeCombineRectangles(display_, tooltip_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    if (!tooltip_image_) tooltip_image_ = create_image(tooltip_pixels_.data(), tooltip_capacity_);
    const std::string_view shown = text.substr(0, Tooltip::kMaxText);
    tooltip_size_ = scale.to_device(tooltip_face::size(font, shown));
    tooltip_size_.width = std::min(tooltip_size_.width, tooltip_capacity_.width);
    tooltip_face::draw({tooltip_pixels_.data(), tooltip_capacity_.width, tooltip_capacity_.height,
                        tooltip_capacity_.width, scale, {}},
                       font, shown);
    const Rect at = tooltip_face::place(to_screen(anchor), tooltip_size_, screen_rect());
    XMoveResizeWindow(display_, tooltip_, at.left, at.top, static_cast<unsigned>(tooltip_size_.width),
                      static_cast<unsigned>(tooltip_size_.height));
    XMapRaised(display_, tooltip_);
    put_tooltip();
}

void X11Window::put_tooltip() {
    if (!tooltip_ || tooltip_size_.width <= 0) return;
    // The image has the full capacity, but only its top-left part, as large as the current text,
    // is copied.
    XPutImage(display_, tooltip_, gc_, tooltip_image_, 0, 0, 0, 0, static_cast<unsigned>(tooltip_size_.width),
              static_cast<unsigned>(tooltip_size_.height));
    XFlush(display_);
}

void X11Window::hide_tooltip() {
    if (!display_ || !tooltip_) return;
    // The window is only unmapped; the next show_tooltip fills, moves and maps the same one again.
    XUnmapWindow(display_, tooltip_);
    XFlush(display_);
}

} // namespace qor::x11
