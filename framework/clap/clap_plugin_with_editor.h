#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include "framework/adapter/editor_of.h"
#include "framework/adapter/editor_zoom.h"
#include "framework/clap/clap_plugin.h"
#include "framework/clap/posix_fd_support.h"
#ifndef _WIN32
#include "platform/timer_descriptor.h"
#endif

namespace qor::clap {

// The variant of a core with an editor: "clap.gui" for a window embedded in
// the host's. On X11 the host's loop drives it: a 16 ms tick and, when the
// host watches descriptors ("clap.posix-fd-support"), the window's
// connection. The tick is the host's timer ("clap.timer-support"); a host
// that watches descriptors but has no timers gets a timer descriptor of the
// editor's own to watch instead. Which window APIs are supported depends on
// the window alone: hosts ask that of probe instances that offer no
// extensions at all. Only making the GUI asks what the host offers, and
// fails, saying so on standard error, when nothing could drive the window.
// A Win32 window has its own message loop and timer and needs neither.
//
// The editor lives only between set_parent and destroy. Host changes reach
// it through the core's changed-id marks, never directly: the audio thread
// must not touch it.
//
// Sizes are device pixels (x11 and win32 both use physical sizes). The
// instance keeps one zoom (EditorZoom): chosen at the first get_size or
// set_parent, chosen again by set_scale, and otherwise the editor's own,
// which set_size changes and the user's pick changes when the host's
// request_resize agrees. A host that refuses keeps the editor at its size.
template <adapter::AdaptablePlugin P>
    requires adapter::HasEditor<P>
class PluginWithEditor<P> : public Plugin<P> {
public:
    using Editor = adapter::EditorOf<P>;
    using Zoom = adapter::EditorZoom<P>;
    static constexpr std::uint32_t kTimerPeriodMs = 16;
#ifdef _WIN32
    static constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
    static constexpr bool kDrivenByHost = false;
#else
    static constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
    static constexpr bool kDrivenByHost = true;
#endif

    explicit PluginWithEditor(const clap_host_t* host) : Plugin<P>(host), zoom_(this->core) {}
    ~PluginWithEditor() override { close_editor(); }

protected:
    void parameter_changed(std::uint32_t id) override { this->core.host_changes.mark(id); }
    void state_loaded() override {
        if (editor_) editor_->refresh_all();
    }
    void before_destroy() override { close_editor(); }

    const void* editor_extension(const char* id) override {
        if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
        if (!kDrivenByHost) return nullptr;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupport;
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &kFdSupport;
        return nullptr;
    }

private:
    static PluginWithEditor& from(const clap_plugin_t* p) {
        return static_cast<PluginWithEditor&>(*static_cast<Plugin<P>*>(p->plugin_data));
    }

    // The host's extensions, asked for once, on the main thread.
    void read_host_extensions() {
        if (host_extensions_read_) return;
        host_extensions_read_ = true;
        const clap_host_t* h = this->host();
        if (!h || !h->get_extension) return;
        host_timer_ = static_cast<const clap_host_timer_support_t*>(h->get_extension(h, CLAP_EXT_TIMER_SUPPORT));
        host_fd_ = static_cast<const clap_host_posix_fd_support_t*>(h->get_extension(h, CLAP_EXT_POSIX_FD_SUPPORT));
        host_gui_ = static_cast<const clap_host_gui_t*>(h->get_extension(h, CLAP_EXT_GUI));
        if (host_timer_ && (!host_timer_->register_timer || !host_timer_->unregister_timer)) host_timer_ = nullptr;
        if (host_fd_ && (!host_fd_->register_fd || !host_fd_->unregister_fd)) host_fd_ = nullptr;
        if (host_gui_ && !host_gui_->request_resize) host_gui_ = nullptr;
    }

    static bool supports(const char* api, bool floating) {
        return api && std::strcmp(api, kWindowApi) == 0 && !floating;
    }

    // Whether the host's loop can drive a window; says why not when it cannot.
    bool host_can_drive(const clap_plugin_t* p) {
        if (!kDrivenByHost) return true;
        read_host_extensions();
        if (host_timer_ || host_fd_) return true;
        complain(p, "the host offers neither timers (clap.timer-support) nor descriptor watches "
                 "(clap.posix-fd-support), so nothing could paint the editor");
        return false;
    }

    static void complain(const clap_plugin_t* p, const char* why) {
        const clap_plugin_descriptor_t* d = p->desc;
        std::fprintf(stderr, "%s: no editor: %s\n", d && d->name ? d->name : "plug-in", why);
    }

    static std::uintptr_t parent_of(const clap_window_t& window) {
#ifdef _WIN32
        return reinterpret_cast<std::uintptr_t>(window.win32);
#else
        return window.x11;
#endif
    }

    bool open_editor(const clap_plugin_t* p, std::uintptr_t parent) {
        close_editor();
        if constexpr (Zoom::kZoomable) {
            editor_.emplace(this->core, zoom_.zoom());
            editor_->ask_host_to_resize = [this](Size device) { return ask_host_to_resize(device); };
        } else {
            editor_.emplace(this->core);
        }
        if (!editor_->open(parent)) {
            editor_.reset();
            return false;
        }
        editor_->refresh_all();
        if (!kDrivenByHost) return true;
        if (!register_tick()) {
            complain(p, "the host refused the editor's 16 ms tick");
            return false;
        }
        const clap_host_t* h = this->host();
        const int fd = editor_->event_fd();
        if (host_fd_ && fd >= 0 && host_fd_->register_fd(h, fd, CLAP_POSIX_FD_READ)) watched_fd_ = fd;
        return true;
    }

    // The host's timer, else a timer descriptor the host watches.
    bool register_tick() {
        const clap_host_t* h = this->host();
        clap_id timer = CLAP_INVALID_ID;
        if (host_timer_ && host_timer_->register_timer(h, kTimerPeriodMs, &timer)) timer_ = timer;
#ifndef _WIN32
        if (!timer_ && host_fd_) {
            tick_descriptor_.emplace(std::chrono::milliseconds(kTimerPeriodMs));
            const int fd = tick_descriptor_->fd();
            if (fd >= 0 && host_fd_->register_fd(h, fd, CLAP_POSIX_FD_READ)) watched_tick_fd_ = fd;
            else tick_descriptor_.reset();
        }
#endif
        return timer_ || watched_tick_fd_ >= 0;
    }

    void close_editor() {
        const clap_host_t* h = this->host();
        if (timer_) host_timer_->unregister_timer(h, *timer_);
        if (watched_fd_ >= 0) host_fd_->unregister_fd(h, watched_fd_);
        if (watched_tick_fd_ >= 0) host_fd_->unregister_fd(h, watched_tick_fd_);
        timer_.reset();
        watched_fd_ = -1;
        watched_tick_fd_ = -1;
#ifndef _WIN32
        tick_descriptor_.reset();
#endif
        if constexpr (Zoom::kZoomable) {
            if (editor_) zoom_.follow(editor_->zoom());
        }
        editor_.reset();   // closes the window
    }

    Scale zoom() { return zoom_.zoom_of(editor_); }
    void apply_zoom(Scale zoom) { zoom_.apply(editor_, zoom); }

    // A resize of the embedded window, which only the host can make: "If the
    // host returns true the new size is accepted, the host doesn't have to
    // call clap_plugin_gui->set_size()". The asker applies the zoom on true.
    bool ask_host_to_resize(Size device) {
        read_host_extensions();
        if (!host_gui_ || device.width <= 0 || device.height <= 0) return false;
        return host_gui_->request_resize(this->host(), static_cast<std::uint32_t>(device.width),
                                         static_cast<std::uint32_t>(device.height));
    }

    // One tick: without a watch on the connection its events wait for it.
    void tick() {
        if (watched_fd_ < 0) editor_->dispatch_events();
        editor_->tick();
    }

    // ---- clap.gui

    static bool gui_is_api_supported(const clap_plugin_t*, const char* api, bool floating) {
        return supports(api, floating);
    }
    static bool gui_get_preferred_api(const clap_plugin_t*, const char** api, bool* floating) {
        if (api) *api = kWindowApi;
        if (floating) *floating = false;
        return true;
    }
    // The window is made in set_parent, once the host's window is known.
    static bool gui_create(const clap_plugin_t* p, const char* api, bool floating) {
        return supports(api, floating) && adapter::guarded(false, [&] { return from(p).host_can_drive(p); });
    }
    static void gui_destroy(const clap_plugin_t* p) {
        adapter::guarded([&] { from(p).close_editor(); });
    }
    static bool gui_set_parent(const clap_plugin_t* p, const clap_window_t* window) {
        PluginWithEditor& self = from(p);
        if (!window || !supports(window->api, false) || !adapter::guarded(false, [&] { return self.host_can_drive(p); }))
            return false;
        const bool opened = adapter::guarded(false, [&] { return self.open_editor(p, parent_of(*window)); });
        if (!opened) adapter::guarded([&] { self.close_editor(); });
        return opened;
    }
    static bool gui_get_size(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
        if (!width || !height) return false;
        return adapter::guarded(false, [&] {
            const Size size = Zoom::size_at(from(p).zoom());
            *width = static_cast<std::uint32_t>(size.width);
            *height = static_cast<std::uint32_t>(size.height);
            return true;
        });
    }
    // The host's factor overrides the desktop's, and the user's remembered
    // choice overrides both. An open editor moves to the new zoom only when
    // the host agrees to the new size.
    static bool gui_set_scale(const clap_plugin_t* p, double scale) {
        PluginWithEditor& self = from(p);
        return adapter::guarded(false, [&] {
            const Scale before = self.zoom();
            if (!self.zoom_.set_host_factor(scale)) return false;
            const Scale chosen = self.zoom_.zoom();
            if (self.editor_ && chosen != before) {
                if (self.ask_host_to_resize(Zoom::size_at(chosen))) self.apply_zoom(chosen);
                else self.zoom_.follow(before);
            }
            return true;
        });
    }
    static bool gui_can_resize(const clap_plugin_t*) { return Zoom::kZoomable; }
    static bool gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
        if (!Zoom::kZoomable || !hints) return false;
        *hints = {true, true, true, static_cast<std::uint32_t>(Zoom::kLayout.width),
                  static_cast<std::uint32_t>(Zoom::kLayout.height)};
        return true;
    }
    // "the closest usable size which fits in the given size": the largest
    // step that fits, or the smallest when none does.
    static bool gui_adjust_size(const clap_plugin_t*, std::uint32_t* width, std::uint32_t* height) {
        if (!Zoom::kZoomable || !width || !height) return false;
        const Size size = Zoom::size_at(Zoom::fitting(*width, *height));
        *width = static_cast<std::uint32_t>(size.width);
        *height = static_cast<std::uint32_t>(size.height);
        return true;
    }
    // Any size snaps to the step adjust_size gives for it; true only when the
    // window now has exactly the size the host set.
    static bool gui_set_size(const clap_plugin_t* p, std::uint32_t width, std::uint32_t height) {
        if (!Zoom::kZoomable) return false;
        PluginWithEditor& self = from(p);
        return adapter::guarded(false, [&] {
            const Scale zoom = Zoom::fitting(width, height);
            self.apply_zoom(zoom);
            const Size size = Zoom::size_at(zoom);
            return static_cast<std::uint32_t>(size.width) == width && static_cast<std::uint32_t>(size.height) == height;
        });
    }
    static bool gui_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }
    static void gui_suggest_title(const clap_plugin_t*, const char*) {}
    // An embedded window is shown and hidden with the host's.
    static bool gui_show(const clap_plugin_t*) { return true; }
    static bool gui_hide(const clap_plugin_t*) { return true; }

    // ---- the host's loop

    static void on_timer(const clap_plugin_t* p, clap_id id) {
        PluginWithEditor& self = from(p);
        if (!self.editor_ || self.timer_ != id) return;
        adapter::guarded([&] { self.tick(); });
    }
    static void on_fd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
        PluginWithEditor& self = from(p);
        if (!self.editor_ || fd < 0) return;
#ifndef _WIN32
        if (fd == self.watched_tick_fd_) {
            adapter::guarded([&] {
                // Only a tick that was due: a host may call with nothing to read.
                if (self.tick_descriptor_->acknowledge() > 0) self.tick();
            });
            return;
        }
#endif
        if (fd == self.watched_fd_) adapter::guarded([&] { self.editor_->dispatch_events(); });
    }

    static constexpr clap_plugin_gui_t kGui{gui_is_api_supported, gui_get_preferred_api, gui_create,
                                            gui_destroy,          gui_set_scale,         gui_get_size,
                                            gui_can_resize,       gui_get_resize_hints,  gui_adjust_size,
                                            gui_set_size,         gui_set_parent,        gui_set_transient,
                                            gui_suggest_title,    gui_show,              gui_hide};
    static constexpr clap_plugin_timer_support_t kTimerSupport{on_timer};
    static constexpr clap_plugin_posix_fd_support_t kFdSupport{on_fd};

    Zoom zoom_;
    std::optional<Editor> editor_;
    bool host_extensions_read_ = false;
    const clap_host_gui_t* host_gui_ = nullptr;
    const clap_host_timer_support_t* host_timer_ = nullptr;
    const clap_host_posix_fd_support_t* host_fd_ = nullptr;
    std::optional<clap_id> timer_;
    int watched_fd_ = -1;        // the window's connection
    int watched_tick_fd_ = -1;   // the tick, for a host without timers
#ifndef _WIN32
    std::optional<platform::TimerDescriptor> tick_descriptor_;
#endif
};

} // namespace qor::clap
