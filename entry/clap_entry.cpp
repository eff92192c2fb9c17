// The CLAP face of the Morvane3 library: its descriptor and exported entry.
#include <clap/entry.h>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"

namespace {

const char* kFeatures[] = {"instrument", "stereo", nullptr};

constexpr clap_plugin_descriptor_t kDescriptor{
    {1, 1, 8},
    "com.orlenwald.morvane3",
    "Morvane3",
    "Orlenwald Engineering",
    "https://orlenwald.com",
    "",
    "",
    "3.0.0alpha",
    "",
    kFeatures,
};

using Adapter = qor::clap::PluginWithEditor<Morvane::Plugin>;

} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = qor::clap::PluginEntry<Adapter, &kDescriptor>::entry;
