#pragma once

// The X11 half of qor::Window. Only the X11 sources and tests include this
// header, as Xlib's macros reach everything that includes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "framework/gui/double_click.h"
#include "framework/gui/native_window.h"
#include "framework/gui/x11/error_trap.h"
#include "framework/gui/x11/xembed_client.h"

namespace qor::x11 {

// The popup menu on the screen. Outside X11Window so that its default
// member initializers are complete where std::optional asks about it.
struct OpenMenu {
    const void* owner = nullptr;
    NativeWindow::MenuChoice done;
    std::vector<MenuEntry> entries;
    Scale scale{};                 // the window's zoom when it opened
    Size size{};                   // layout pixels of that zoom
    Size device{};                 // the popup's pixels
    std::vector<std::uint32_t> pixels;
    XImage* image = nullptr;
    ::Window window = 0;
    int hover = -1;
    int grab_attempts = 0;
    bool grabbed = false;
    bool keyboard = false;
    bool pressed_inside = false;   // a press began inside the menu
    bool moved = false;            // the pointer moved since the menu opened
    bool dismissing = false;       // a press outside: close on its release
};

// A child window of the host's window on a display connection of its own,
// driven by the host's loop through the connection's file descriptor, the
// event dispatch and the 16 ms tick; it has no thread and never waits for
// the user. It takes part in the XEmbed protocol (xembed_client.h), and the
// keyboard focus it is given, by XEmbed or as the X input focus, reaches
// qor::Window. The tooltip and the popup menus are override-redirect windows
// drawn by the toolkit; a menu is answered through the same dispatch.
class X11Window final : public NativeWindow {
public:
    explicit X11Window(qor::Window& window) : window_(window) {}
    ~X11Window() override;

    std::span<std::uint32_t> allocate_pixels(Size size) override;

    bool open(std::uintptr_t parent) override;
    void close() override;
    bool is_open() const override { return display_ != nullptr; }
    std::uintptr_t handle() const override { return handle_; }

    void capture_pointer() override;
    void release_pointer() override;
    void track_leave() override {}   // leaving is always reported here
    Point to_screen(Point window_point) const override;

    void show_tooltip(std::string_view text, Point anchor) override;
    void hide_tooltip() override;
    void run_menu(std::span<const MenuEntry> entries, Point at, const void* owner, MenuChoice done) override;
    void cancel_menu(const void* owner) override;

    int event_fd() const override { return display_ ? ConnectionNumber(display_) : -1; }
    void dispatch_events() override;
    void tick() override;

    // Waits until the server has carried out every request sent so far.
    void sync();

    // What the server reported as errors on this connection since open.
    const ErrorLog& errors() const { return errors_; }
    ::Window tooltip_handle() const { return tooltip_; }
    const DoubleClickDetector::Settings& double_click_settings() const { return clicks_.settings(); }
    // Whether the server reads the buffer from shared memory (MIT-SHM).
    bool shares_memory() const { return shm_attached_; }
    const XEmbedClient& xembed() const { return xembed_; }

private:
    using Menu = OpenMenu;

    void handle(const XEvent& event);
    // Handles the events Xlib has already read from the connection (those
    // that were there when it began). Xlib reads whatever has arrived
    // whenever it writes or waits for a reply; those events no longer make
    // the descriptor readable, so every call of the host's that may have
    // read some ends with this.
    void handle_queued();
    // Handles up to count events of Xlib's queue, the moves among them
    // merged; stops early when the window closes. False when a control
    // destroyed the window meanwhile: the caller must not touch it then.
    bool handle_events(int count);
    void handle_menu(const XEvent& event);
    void draw_menu();
    // Takes the pointer (and the keyboard) for the menu, or gives up on it
    // once it has tried long enough. False when the window was destroyed.
    bool grab_for_menu();
    // Closes the menu and then hands result to its callback; false when the
    // callback destroyed the window.
    bool answer_menu(int result);
    // Takes the menu off the screen without calling back; returns its callback.
    MenuChoice close_menu();
    void handle_button(const XButtonEvent& event, bool press);
    void handle_focus(const XFocusChangeEvent& event);
    void handle_xembed(const XClientMessageEvent& event);
    // Paints area into the buffer and copies it to the window.
    void flush(Rect area);
    void flush_dirty();
    void read_desktop_settings();
    void attach_shared_memory();
    // Makes the images that show the buffer at pixels and sizes the window to it.
    void show_buffer(std::uint32_t* pixels);
    // Lets the server go of the buffer's images (after its last copy).
    void release_buffer();
    // Waits until the server has read the buffer for the last shared-memory copy.
    void finish_shared_put();
    Rect screen_rect() const;
    // An override-redirect window on the screen, for the tooltip and menus.
    ::Window create_popup(const Rect& at, long events, const char* window_type);
    XImage* create_image(std::uint32_t* pixels, Size size);
    static void destroy_image(XImage*& image);
    void put_tooltip();

    qor::Window& window_;
    Display* display_ = nullptr;
    ErrorLog errors_;
    int screen_ = 0;
    ::Window handle_ = 0;
    bool destroyed_ = false;   // the server destroyed it with the host's window
    Visual* visual_ = nullptr;
    Colormap colormap_ = 0;
    bool own_colormap_ = false;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    Rect exposed_{};
    DoubleClickDetector clicks_;
    XEmbedClient xembed_;

    // The buffer: a shared-memory segment when the system gives one, else the heap.
    Size buffer_size_{};
    int shm_id_ = -1;
    std::uint32_t* shm_pixels_ = nullptr;
    std::vector<std::uint32_t> heap_pixels_;
    XShmSegmentInfo shm_info_{};
    XImage* shm_image_ = nullptr;
    bool shm_attached_ = false;
    int shm_completion_ = -1;   // event type of a finished shared-memory copy
    bool shm_in_flight_ = false;

    ::Window tooltip_ = 0;
    XImage* tooltip_image_ = nullptr;
    std::vector<std::uint32_t> tooltip_pixels_;   // room for the widest tooltip, allocated once
    Scale tooltip_scale_{};                        // the zoom the pixels are sized for
    Size tooltip_capacity_{};                      // device pixels
    Size tooltip_size_{};                          // device pixels of the one shown

    std::optional<Menu> menu_;
    // Expires with this object: a member function that calls out into the
    // controls learns through it whether they destroyed the window.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace qor::x11
