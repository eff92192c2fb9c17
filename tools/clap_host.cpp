/*
 * Loads a CLAP plug-in library, creates its first plug-in and gives it the host side it talks to.
 * ClapLibrary owns the loaded library and its factory, and HostedPlugin builds one plug-in from
 * such a factory, so the library has to outlive the plug-in. Calls from the plug-in come back
 * through host_data, which points at the HostedPlugin. Sound state travels as plain byte vectors
 * wrapped in CLAP streams.
 */
#include "tools/clap_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace morvane_tool {

ClapLibrary::ClapLibrary(const std::string& path) : path_(path) {
    if (!std::filesystem::exists(path)) throw HostError("\"" + path + "\": no such plug-in file");
    // RTLD_NOW makes a missing symbol fail here with a message instead of at a later call;
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of other libraries.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw HostError("\"" + path + "\": cannot load: " + dlerror());
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
    if (!entry_) {
        // The destructor does not run when a constructor throws, so each failure from here on
        // closes the library itself.
        dlclose(handle_);
        throw HostError("\"" + path + "\": not a CLAP plug-in (no clap_entry)");
    }
    // CLAP wants init before get_factory, and deinit only after an init that succeeded; hence this
    // branch only closes, while the next one also calls deinit.
    if (!entry_->init(path.c_str())) {
        dlclose(handle_);
        throw HostError("\"" + path + "\": the plug-in library failed to start");
    }
    factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory_ || factory_->get_plugin_count(factory_) == 0) {
        entry_->deinit();
        dlclose(handle_);
        throw HostError("\"" + path + "\": the library offers no plug-in");
    }
}

ClapLibrary::~ClapLibrary() {
    entry_->deinit();
    dlclose(handle_);
}

namespace {

// Rescans and flush requests are only recorded on the HostedPlugin, the flags in order of arrival;
// clear requests are ignored.
const clap_host_params_t kHostParams{
    [](const clap_host_t* h, clap_param_rescan_flags flags) { static_cast<HostedPlugin*>(h->host_data)->rescans.push_back(flags); },
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t* h) { ++static_cast<HostedPlugin*>(h->host_data)->flush_requests; },
};
const clap_host_state_t kHostState{
    [](const clap_host_t* h) { ++static_cast<HostedPlugin*>(h->host_data)->dirty_marks; },
};
const clap_host_latency_t kHostLatency{[](const clap_host_t*) {}};

struct ByteReader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

} // namespace

// A null answer tells the plug-in that this host lacks the extension.
const void* HostedPlugin::host_extension(const clap_host_t*, const char* id) {
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kHostState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kHostLatency;
    return nullptr;
}

// The plug-in is handed the address of host_, which in turn holds this, so the object must stay
// where it was built for as long as the plug-in lives.
HostedPlugin::HostedPlugin(const clap_plugin_factory_t& f, const std::string& label)
    : host_{{1, 1, 8}, this, "morvane", "Orlenwald Engineering", "", "3.0.0alpha",
            host_extension, request_nothing, request_nothing, request_nothing} {
    const clap_plugin_descriptor_t* d = f.get_plugin_descriptor(&f, 0);
    if (!d) throw HostError("\"" + label + "\": no plug-in descriptor");
    plugin_ = f.create_plugin(&f, &host_, d->id);
    if (!plugin_) throw HostError("\"" + label + "\": the plug-in could not be created");
    if (!plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        throw HostError("\"" + label + "\": the plug-in failed to initialise");
    }
    // Extensions may be asked for only once init has succeeded. Each pointer is null if the
    // plug-in lacks the extension, so users of params_ and state_ check first.
    params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    audio_ports_ = static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
    note_ports_ = static_cast<const clap_plugin_note_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_NOTE_PORTS));
}

HostedPlugin::~HostedPlugin() {
    deactivate();
    plugin_->destroy(plugin_);
}

void HostedPlugin::activate(double rate, std::uint32_t max_frames) {
    if (!plugin_->activate(plugin_, rate, 1, max_frames)) throw HostError("the plug-in refused to activate");
    // Set before start_processing, so that if that call fails, deactivate() still undoes the
    // activation.
    active_ = true;
    if (!plugin_->start_processing(plugin_)) throw HostError("the plug-in refused to start processing");
    processing_ = true;
}

// Undoes only the steps that succeeded, in reverse order, and clears the flags, so a second call,
// such as the destructor's, does nothing.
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
        // Entries the plug-in cannot describe are left out, so a position in the result may differ
        // from the plug-in's own index.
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
        // Hands out at most what is left, then 0, which CLAP reads as the end of the stream: with
        // 10 bytes and requests of 8, the reads return 8, 2 and 0.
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
    // A failed save may have written part of the state; an empty result stands for failure as well
    // as for a missing state extension.
    if (!state_->save(plugin_, &stream)) bytes.clear();
    return bytes;
}

std::string default_plugin_path() {
    // An installed copy under HOME wins over the one from the build tree.
    if (const char* home = std::getenv("HOME")) {
        const std::string installed = std::string(home) + "/.clap/Morvane3.clap";
        if (std::filesystem::exists(installed)) return installed;
    }
    return MORVANE_BUILD_PLUGIN_PATH;
}

} // namespace morvane_tool
