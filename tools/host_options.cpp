/*
 * Gathers the plug-in and sound options of a command line and acts on them later. take() returns
 * false for an argument it does not know, leaving it to the caller. resolve() comes after parsing,
 * since the default path depends on the final format, and load_sound() needs a plug-in ready to
 * receive bytes.
 */
#include "tools/host_options.h"

#include "tools/clap_host.h"
#include "tools/host_state_files.h"
#include "tools/vst3_host.h"

namespace morvane_tool {

bool HostOptions::take(const std::string& a, const std::function<const std::string&()>& value) {
    if (a == "--plugin") {
        plugin = value();
    } else if (a == "--format") {
        format = value();
        if (format != "clap" && format != "vst3") throw UsageError("--format needs clap or vst3");
    } else if (a == "--state") {
        state_file = value();
    } else if (a == "--preset") {
        preset_file = value();
    } else {
        return false;
    }
    return true;
}

void HostOptions::resolve() {
    if (plugin.empty()) plugin = format == "vst3" ? default_vst3_path() : default_plugin_path();
}

void HostOptions::load_sound(const std::function<bool(const std::vector<std::uint8_t>&)>& load) const {
    if (!state_file.empty() && !load(read_file(state_file)))
        throw HostError("\"" + state_file + "\": the plug-in rejected the state");
    // Loaded second, so with both options given the preset goes on top of the state.
    if (!preset_file.empty() && !load(preset_as_host_state(preset_file)))
        throw HostError("\"" + preset_file + "\": the plug-in rejected the preset");
}

} // namespace morvane_tool
