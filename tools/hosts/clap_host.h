#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include "framework/clap/posix_fd_support.h"
#include "platform/shared_library.h"
#include "tools/hosts/host_loop.h"

namespace morvane_tool {

// A failure of the hosted plug-in or its library, with a message for the user.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A CLAP library opened the way a DAW opens it: load, clap_entry, init.
class ClapLibrary {
public:
    explicit ClapLibrary(const std::string& path);   // throws HostError
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    const clap_plugin_factory_t& factory() const { return *factory_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<platform::SharedLibrary> library_;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// One plug-in instance with a host that offers "clap.params", "clap.state"
// and "clap.latency", and for its editor "clap.timer-support" and
// "clap.posix-fd-support", whose timers and descriptors go into loop.
// Destroys the instance when it goes.
class HostedPlugin {
public:
    // Creates and initialises the factory's first plug-in; label names it in messages.
    HostedPlugin(const clap_plugin_factory_t& factory, const std::string& label);
    explicit HostedPlugin(const ClapLibrary& library) : HostedPlugin(library.factory(), library.path()) {}
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    const clap_plugin_t& plugin() const { return *plugin_; }
    const clap_plugin_descriptor_t& descriptor() const { return *plugin_->desc; }
    const clap_plugin_params_t* params() const { return params_; }
    const clap_plugin_state_t* state() const { return state_; }
    const clap_plugin_audio_ports_t* audio_ports() const { return audio_ports_; }
    const clap_plugin_note_ports_t* note_ports() const { return note_ports_; }

    std::vector<clap_param_info_t> parameter_infos() const;
    std::string value_text(clap_id id, double value) const;
    // Loads a saved state; false when the plug-in refuses it.
    bool load_state(const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> save_state() const;

    void activate(double rate, std::uint32_t max_frames);
    void deactivate();
    clap_process_status process(const clap_process_t& block) const { return plugin_->process(plugin_, &block); }

    // The editor: null when the plug-in has none.
    const clap_plugin_gui_t* gui() const;
    // Creates the editor inside the X11 window parent; throws HostError.
    void open_editor(unsigned long parent);
    void close_editor();
    // Calls params flush when the plug-in asked for one since the last call,
    // as a host does while it is not processing; the values the plug-in
    // reported go into flushed_values.
    void flush_if_requested();

    // The loop the plug-in's timers and descriptors are registered with.
    HostLoop loop;
    // What the host offers; read by the plug-in when it asks (set them first).
    bool offer_timer_support = true;
    bool offer_fd_support = true;
    // clap.gui: the plug-in's resize requests, answered with accept_resizes.
    bool offer_gui = true;
    bool accept_resizes = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
    int timers_registered = 0;
    int fds_registered = 0;
    std::vector<clap_event_param_value_t> flushed_values;

    int flush_requests = 0;
    int dirty_marks = 0;
    std::vector<clap_param_rescan_flags> rescans;   // what the plug-in asked to rescan, in order

private:
    static const void* host_extension(const clap_host_t* host, const char* id);
    static void request_nothing(const clap_host_t*) {}
    static HostedPlugin& from(const clap_host_t* host) { return *static_cast<HostedPlugin*>(host->host_data); }
    static bool register_timer(const clap_host_t* host, std::uint32_t period_ms, clap_id* id);
    static bool unregister_timer(const clap_host_t* host, clap_id id);
    static bool register_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    static bool modify_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    static bool unregister_fd(const clap_host_t* host, int fd);
    static bool request_resize(const clap_host_t* host, std::uint32_t width, std::uint32_t height);

    clap_host_t host_;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    const clap_plugin_audio_ports_t* audio_ports_ = nullptr;
    const clap_plugin_note_ports_t* note_ports_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
    int flushes_done_ = 0;
};

// The plug-in a tool uses when none is named: the installed one, else the
// one in the build tree.
std::string default_plugin_path();

} // namespace morvane_tool
