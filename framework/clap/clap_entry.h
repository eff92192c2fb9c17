/*
 * Gives a CLAP host the static entry record, from which it gets the factory and through that its
 * instances; create_plugin leaves the work to the adapter's own create, and the records are
 * constexpr statics, so pointers to them stay valid while the library is loaded.
 */
#pragma once

#include <cstring>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

namespace qor::clap {

// The entry and factory of a library with one plug-in class, Adapter,
// described by *Descriptor.
template <class Adapter, const clap_plugin_descriptor_t* Descriptor>
struct PluginEntry {
    static bool init(const char*) { return true; }
    static void deinit() {}
    static const void* get_factory(const char* id) {
        return id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }

    static std::uint32_t plugin_count(const clap_plugin_factory_t*) { return 1; }
    static const clap_plugin_descriptor_t* plugin_descriptor(const clap_plugin_factory_t*, std::uint32_t) {
        return Descriptor;
    }
    static const clap_plugin_t* create_plugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
        // Compares at most 64 characters; a null host or id, or an id other than the descriptor's,
        // gives null.
        if (!host || !id || std::strncmp(id, Descriptor->id, 64) != 0) return nullptr;
        return Adapter::template create<Adapter>(host, Descriptor);
    }

    static constexpr clap_plugin_factory_t factory{plugin_count, plugin_descriptor, create_plugin};
    static constexpr clap_plugin_entry_t entry{{1, 1, 8}, init, deinit, get_factory};
};

} // namespace qor::clap
