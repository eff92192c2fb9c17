/*
 * Loads a CLAP library, creates its first plug-in and plays the host for it. ClapLibrary holds the
 * library open and hands out the factory a HostedPlugin is built from, so it has to outlive that
 * plug-in. Calls from the plug-in come back through static functions that find their HostedPlugin
 * in host_data; most are recorded or counted for the caller to look at, while timers and file
 * descriptors go to the object's loop. Parameter flushes are only counted when requested and
 * carried out later by flush_if_requested().
 */
#include "tools/hosts/clap_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace morvane_tool {

ClapLibrary::ClapLibrary(const std::string& path) : path_(path) {
    if (!std::filesystem::exists(path)) throw HostError("\"" + path + "\": no such plug-in file");
    try {
        library_ = std::make_unique<platform::SharedLibrary>(path);
    } catch (const platform::SharedLibraryError& e) {
        throw HostError("\"" + path + "\": cannot load: " + e.what());
    }
    entry_ = static_cast<const clap_plugin_entry_t*>(library_->symbol("clap_entry"));
    if (!entry_) throw HostError("\"" + path + "\": not a CLAP plug-in (no clap_entry)");
    if (!entry_->init(path.c_str())) throw HostError("\"" + path + "\": the plug-in library failed to start");
    factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // A constructor that throws gets no destructor call, so the successful init() above is
    // balanced here by hand.
    if (!factory_ || factory_->get_plugin_count(factory_) == 0) {
        entry_->deinit();
        throw HostError("\"" + path + "\": the library offers no plug-in");
    }
}

// The body runs before the members are destroyed, so the library is still loaded while its entry
// point shuts down.
ClapLibrary::~ClapLibrary() { entry_->deinit(); }

namespace {

const clap_host_params_t kHostParams{
    [](const clap_host_t* h, clap_param_rescan_flags flags) { static_cast<HostedPlugin*>(h->host_data)->rescans.push_back(flags); },
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t* h) { ++static_cast<HostedPlugin*>(h->host_data)->flush_requests; },
};
const clap_host_state_t kHostState{
    [](const clap_host_t* h) { ++static_cast<HostedPlugin*>(h->host_data)->dirty_marks; },
};
const clap_host_latency_t kHostLatency{[](const clap_host_t*) {}};

// Where plug-ins are installed: the user's ~/.clap and ~/.vst3 on Linux,
// Common Files\CLAP and Common Files\VST3 on Windows.
#ifdef _WIN32
constexpr const char* kInstalledPluginRoot = "COMMONPROGRAMFILES";
constexpr const char* kInstalledClapPath = "\\CLAP\\Morvane3.clap";
#else
constexpr const char* kInstalledPluginRoot = "HOME";
constexpr const char* kInstalledClapPath = "/.clap/Morvane3.clap";
#endif

// A read position in bytes owned by someone else; load_state() keeps both on the stack for the
// length of one load call.
struct ByteReader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

} // namespace

// The tables are static because the plug-in keeps the returned pointers after this call. A null
// answer means "not supported" in CLAP, so clearing an offer flag makes this look like a host
// without that feature.
const void* HostedPlugin::host_extension(const clap_host_t* host, const char* id) {
    static const clap_host_timer_support_t timers{register_timer, unregister_timer};
    static const clap_host_posix_fd_support_t fds{register_fd, modify_fd, unregister_fd};
    static const clap_host_gui_t gui{[](const clap_host_t*) {}, request_resize, [](const clap_host_t*) { return false; },
                                     [](const clap_host_t*) { return false; }, [](const clap_host_t*, bool) {}};
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kHostState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kHostLatency;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return from(host).offer_timer_support ? &timers : nullptr;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return from(host).offer_fd_support ? &fds : nullptr;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return from(host).offer_gui ? &gui : nullptr;
    return nullptr;
}

bool HostedPlugin::register_timer(const clap_host_t* host, std::uint32_t period_ms, clap_id* id) {
    HostedPlugin& self = from(host);
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
        self.plugin_->get_extension(self.plugin_, CLAP_EXT_TIMER_SUPPORT));
    // Refused before the loop is touched when there is nowhere to put the id or nothing to call;
    // only timers really added are counted.
    if (!id || !timer || !timer->on_timer) return false;
    const clap_plugin_t* plugin = self.plugin_;
    // The loop's id is the timer's: the callback learns it after adding.
    auto own_id = std::make_shared<clap_id>(CLAP_INVALID_ID);
    *own_id = self.loop.add_timer(std::chrono::milliseconds(period_ms),
                                  [plugin, timer, own_id] { timer->on_timer(plugin, *own_id); });
    *id = *own_id;
    ++self.timers_registered;
    return true;
}

bool HostedPlugin::unregister_timer(const clap_host_t* host, clap_id id) { return from(host).loop.remove_timer(id); }

bool HostedPlugin::register_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
    HostedPlugin& self = from(host);
    const auto* watch = static_cast<const clap_plugin_posix_fd_support_t*>(
        self.plugin_->get_extension(self.plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
    // This host watches for reading only.
    if (!watch || !watch->on_fd || !(flags & CLAP_POSIX_FD_READ)) return false;
    const clap_plugin_t* plugin = self.plugin_;
    // The descriptor is captured by value, so one plug-in callback can tell several watched
    // descriptors apart.
    if (!self.loop.add_fd(fd, [plugin, watch, fd] { watch->on_fd(plugin, fd, CLAP_POSIX_FD_READ); })) return false;
    ++self.fds_registered;
    return true;
}

// Reading is the only mode the loop has, so there is nothing to change: the answer is whether the
// descriptor is watched and reading is still wanted.
bool HostedPlugin::modify_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
    return from(host).loop.has_fd(fd) && (flags & CLAP_POSIX_FD_READ);
}

bool HostedPlugin::unregister_fd(const clap_host_t* host, int fd) { return from(host).loop.remove_fd(fd); }

// This host's windows are the test's or the tool's: it only answers.
bool HostedPlugin::request_resize(const clap_host_t* host, std::uint32_t width, std::uint32_t height) {
    HostedPlugin& self = from(host);
    // Logged before answering, so refused requests show up in the list too.
    self.resize_requests.emplace_back(width, height);
    return self.accept_resizes;
}

// An extension lacking create, destroy or set_parent counts as no editor at all.
const clap_plugin_gui_t* HostedPlugin::gui() const {
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    return gui && gui->create && gui->destroy && gui->set_parent ? gui : nullptr;
}

void HostedPlugin::open_editor(unsigned long parent) {
    const clap_plugin_gui_t* g = gui();
    if (!g) throw HostError("the plug-in has no editor");
    if (!g->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false) || !g->create(plugin_, CLAP_WINDOW_API_X11, false))
        throw HostError("the plug-in cannot embed its editor in an X11 window");
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    if (!g->set_parent(plugin_, &window)) {
        // create() has already succeeded here, so the half-open editor must be destroyed before
        // reporting the failure.
        g->destroy(plugin_);
        throw HostError("the plug-in could not open its editor");
    }
    g->show(plugin_);
}

// Whether an editor is open is not tracked, so call this only after open_editor() has succeeded.
void HostedPlugin::close_editor() {
    if (const clap_plugin_gui_t* g = gui()) g->destroy(plugin_);
}

void HostedPlugin::flush_if_requested() {
    if (flushes_done_ == flush_requests || !params_ || !params_->flush) return;
    // Catching up with the counter folds several requests into one flush: at 2 done and 5
    // requested, one call settles all three. Doing it before the flush means a request made during
    // the flush raises the counter again and is served next time.
    flushes_done_ = flush_requests;
    const clap_input_events_t in{nullptr, [](const clap_input_events_t*) { return std::uint32_t{0}; },
                                 [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* {
                                     return nullptr;
                                 }};
    // Events belong to the plug-in and last only for the call, so parameter values are copied out.
    // Other events are accepted and dropped.
    const clap_output_events_t out{this, [](const clap_output_events_t* list, const clap_event_header_t* e) {
                                       if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
                                           static_cast<HostedPlugin*>(list->ctx)->flushed_values.push_back(
                                               *reinterpret_cast<const clap_event_param_value_t*>(e));
                                       return true;
                                   }};
    params_->flush(plugin_, &in, &out);
}

HostedPlugin::HostedPlugin(const clap_plugin_factory_t& f, const std::string& label)
    : host_{{1, 1, 8}, this, "morvane", "Orlenwald Engineering", "", "3.0.0alpha",
            host_extension, request_nothing, request_nothing, request_nothing} {
    const clap_plugin_descriptor_t* d = f.get_plugin_descriptor(&f, 0);
    if (!d) throw HostError("\"" + label + "\": no plug-in descriptor");
    // The plug-in keeps the address of host_, so this object must stay where it is for the
    // plug-in's lifetime. plugin_ is set before init() because init() may already register timers
    // or descriptors, which look it up.
    plugin_ = f.create_plugin(&f, &host_, d->id);
    if (!plugin_) throw HostError("\"" + label + "\": the plug-in could not be created");
    if (!plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        throw HostError("\"" + label + "\": the plug-in failed to initialise");
    }
    // CLAP allows extension queries only from init() onwards. Each result may be null, which is
    // why the methods below test params_ and state_ first.
    params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    audio_ports_ = static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    note_ports_ = static_cast<const clap_plugin_note_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_NOTE_PORTS));
}

// CLAP wants a plug-in inactive before it is destroyed.
HostedPlugin::~HostedPlugin() {
    deactivate();
    plugin_->destroy(plugin_);
}

void HostedPlugin::activate(double rate, std::uint32_t max_frames) {
    if (!plugin_->activate(plugin_, rate, 1, max_frames)) throw HostError("the plug-in refused to activate");
    // Set at once, so that if start_processing() refuses, deactivate() still undoes the
    // activation.
    active_ = true;
    if (!plugin_->start_processing(plugin_)) throw HostError("the plug-in refused to start processing");
    processing_ = true;
}

// Undoes activate() in reverse order. The flags make a repeated call, or one without activation,
// do nothing.
void HostedPlugin::deactivate() {
    if (processing_) plugin_->stop_processing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    processing_ = active_ = false;
}

std::vector<clap_param_info_t> HostedPlugin::parameter_infos() const {
    std::vector<clap_param_info_t> infos;
    if (!params_) return infos;
    const std::uint32_t n = params_->count(plugin_);
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_param_info_t info{};
        // Parameters whose info fails are skipped, so a position in the result need not be the
        // plug-in's parameter index.
        if (params_->get_info(plugin_, i, &info)) infos.push_back(info);
    }
    return infos;
}

std::string HostedPlugin::value_text(clap_id id, double value) const {
    char text[256] = {};
    if (!params_ || !params_->value_to_text(plugin_, id, value, text, sizeof text)) return "";
    return text;
}

bool HostedPlugin::load_state(const std::vector<std::uint8_t>& bytes) const {
    if (!state_) return false;
    ByteReader reader{&bytes};
    const clap_istream_t stream{&reader, [](const clap_istream_t* s, void* out, std::uint64_t size) -> std::int64_t {
        auto& r = *static_cast<ByteReader*>(s->ctx);
        // Never hands out more than is left: 10 bytes read in fours give 4, 4, 2 and then 0, which
        // tells the plug-in the stream has ended.
        const std::size_t n = std::min<std::size_t>(size, r.bytes->size() - r.pos);
        if (n != 0) std::memcpy(out, r.bytes->data() + r.pos, n);
        r.pos += n;
        return static_cast<std::int64_t>(n);
    }};
    return state_->load(plugin_, &stream);
}

std::vector<std::uint8_t> HostedPlugin::save_state() const {
    std::vector<std::uint8_t> bytes;
    if (!state_) return bytes;
    const clap_ostream_t stream{&bytes, [](const clap_ostream_t* s, const void* in, std::uint64_t size) -> std::int64_t {
        auto& out = *static_cast<std::vector<std::uint8_t>*>(s->ctx);
        const auto* p = static_cast<const std::uint8_t*>(in);
        out.insert(out.end(), p, p + size);
        return static_cast<std::int64_t>(size);
    }};
    // A failed save may have written part of its data; clearing it makes failure look the same as
    // having no state extension.
    if (!state_->save(plugin_, &stream)) bytes.clear();
    return bytes;
}

// An installed plug-in wins over the one in the build tree. The build path is returned unchecked;
// ClapLibrary reports it if the file does not exist.
std::string default_plugin_path() {
    if (const char* root = std::getenv(kInstalledPluginRoot)) {
        const std::string installed = std::string(root) + kInstalledClapPath;
        if (std::filesystem::exists(installed)) return installed;
    }
    return MORVANE_BUILD_PLUGIN_PATH;
}

} // namespace morvane_tool
