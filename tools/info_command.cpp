/*
 * Describes a CLAP plug-in as tab-separated lines: identity and features, audio ports, note ports,
 * then the number of parameters and one line for each. The plug-in is loaded and instantiated for
 * this, and the port sections appear only when it offers those extensions. The text is gathered in
 * a buffer and written out after the last query, so a HostError leaves the output empty and puts
 * one line on the error stream.
 */
#include <cstdio>
#include <ostream>
#include <sstream>

#include "tools/clap_host.h"
#include "tools/host_commands.h"
#include "tools/preset_commands.h"

namespace morvane_tool {

namespace {
std::string number(double v) {
    char text[64];
    // Nine significant digits are enough to tell any two 32-bit floats apart, while %g drops
    // trailing zeros, so 440 prints as 440.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}
} // namespace

int info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string plugin_path = default_plugin_path();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --plugin with no path after it fails the second test and is reported as an unexpected
        // argument.
        if (args[i] == "--plugin" && i + 1 < args.size()) {
            plugin_path = args[++i];
        } else {
            err << "morvane info: unexpected argument '" << args[i] << "'\n";
            return kUsage;
        }
    }
    try {
        ClapLibrary library(plugin_path);
        HostedPlugin hosted(library);
        const clap_plugin_descriptor_t& d = hosted.descriptor();
        std::ostringstream text;
        text << "name\t" << d.name << "\nvendor\t" << d.vendor << "\nversion\t" << d.version << "\nid\t" << d.id
             << "\nfeatures\t";
        // The feature list ends with a null pointer; the space goes before each entry but the
        // first.
        for (const char* const* f = d.features; f && *f; ++f) text << (f == d.features ? "" : " ") << *f;
        text << '\n';

        const clap_plugin_t& p = hosted.plugin();
        if (const auto* ports = hosted.audio_ports()) {
            for (bool input : {true, false}) {
                for (std::uint32_t i = 0, n = ports->count(&p, input); i < n; ++i) {
                    clap_audio_port_info_t info{};
                    // A port that cannot be described is left out, and the rest are still listed.
                    if (!ports->get(&p, i, input, &info)) continue;
                    text << "audio-port\t" << (input ? "in" : "out") << '\t' << info.id << '\t' << info.name << '\t'
                         << info.channel_count << '\t' << (info.port_type ? info.port_type : "") << '\n';
                }
            }
        }
        if (const auto* ports = hosted.note_ports()) {
            for (bool input : {true, false}) {
                for (std::uint32_t i = 0, n = ports->count(&p, input); i < n; ++i) {
                    clap_note_port_info_t info{};
                    if (!ports->get(&p, i, input, &info)) continue;
                    text << "note-port\t" << (input ? "in" : "out") << '\t' << info.id << '\t' << info.name << '\t'
                         << ((info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) ? "clap" : "")
                         << ((info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) ? " midi" : "") << '\n';
                }
            }
        }
        const auto infos = hosted.parameter_infos();
        text << "params " << infos.size() << '\n';
        for (const clap_param_info_t& info : infos) {
            double value = 0.0;
            hosted.params()->get_value(&p, info.id, &value);
            // The last column is the text of the current value, which need not be the default
            // printed before it.
            text << info.id << '\t' << info.name << '\t' << number(info.min_value) << '\t' << number(info.max_value)
                 << '\t' << number(info.default_value) << '\t' << hosted.value_text(info.id, value) << '\n';
        }
        out << text.str();
        return kOk;
    } catch (const HostError& e) {
        err << "morvane info: " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace morvane_tool
