/*
 * Holds the options that the tool's hosting commands share: which plug-in to load, in which format
 * and with what sound. A command offers each argument to take(), calls resolve() once all are
 * read, and later passes load_sound() the function that hands bytes to its plug-in.
 */
#include "tools/commands/host_options.h"

#include <stdexcept>

#include "tools/commands/host_state_files.h"
#include "tools/hosts/clap_host.h"
#include "tools/hosts/vst3_host.h"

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
        // Leaves the argument to the caller's own options; value() has not been called, so nothing
        // was consumed.
        return false;
    }
    return true;
}

void HostOptions::resolve() {
    // The default depends on the format, and --format may follow other options.
    if (plugin.empty()) plugin = format == "vst3" ? default_vst3_path() : default_plugin_path();
}

void HostOptions::load_sound(const std::function<bool(const std::vector<std::uint8_t>&)>& load) const {
    if (!state_file.empty() && !load(read_file(state_file)))
        throw HostError("\"" + state_file + "\": the plug-in rejected the state");
    if (!preset_file.empty() && !load(preset_as_host_state(preset_file)))
        throw HostError("\"" + preset_file + "\": the plug-in rejected the preset");
}

std::pair<std::uint32_t, float> setting_option(const std::string& text) {
    const std::size_t equals = text.find('=');
    try {
        std::size_t used = 0;
        if (equals == std::string::npos) throw std::invalid_argument(text);
        const unsigned long key = std::stoul(text.substr(0, equals), &used);
        // Both numbers must fill their side of the sign: "12=0.5" uses 2 and 3 characters and
        // passes, "12x=1" stops after 2 of 3 and is refused.
        if (used != equals) throw std::invalid_argument(text);
        const float value = std::stof(text.substr(equals + 1), &used);
        if (used != text.size() - equals - 1) throw std::invalid_argument(text);
        return {static_cast<std::uint32_t>(key), value};
    } catch (const std::logic_error&) {
        throw UsageError("--set needs KEY=VALUE with a state key and a number, not \"" + text + "\"");
    }
}

} // namespace morvane_tool
