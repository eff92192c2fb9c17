/*
 * Describes a plug-in as tab-separated lines: its identity, its ports or buses, then its
 * parameters. The command reads its options, picks a default path if none was given and branches
 * on the format: a helper builds the VST3 text, while the CLAP text is built in place. Both gather
 * the whole text before writing it, so a HostError midway leaves out untouched and gives one line
 * on err. Parameter rows have the same six columns in both formats: id, name, minimum, maximum,
 * default and current value as text.
 */
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "framework/vst3/vst3_text.h"
#include "tools/commands/host_commands.h"
#include "tools/commands/preset_commands.h"
#include "tools/hosts/clap_host.h"
#include "tools/hosts/vst3_host.h"

namespace morvane_tool {

namespace {
// Nine significant digits tell any two floats apart, and %g drops trailing zeros: 0.5 prints as
// 0.5, the float nearest 0.1 as 0.100000001.
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The plug-in as a VST3 host sees it. Parameter numbers are normalised
// values, the only ones a VST3 host knows; the text carries the unit.
std::string describe_vst3(const std::string& path) {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    Vst3Module module(path);
    PFactoryInfo factory{};
    module.factory().getFactoryInfo(&factory);
    const PClassInfo audio = module.audio_class();
    // Version, features and SDK version exist only in the second-generation class info. It starts
    // zeroed, so a factory without that interface prints them empty.
    PClassInfo2 info{};
    void* second = nullptr;
    if (module.factory().queryInterface(IPluginFactory2::iid, &second) == kResultOk) {
        auto* f2 = static_cast<IPluginFactory2*>(second);
        for (int32 i = 0, n = f2->countClasses(); i < n; ++i)
            if (f2->getClassInfo2(i, &info) == kResultOk && std::memcmp(info.cid, audio.cid, sizeof(TUID)) == 0) break;
        // queryInterface added a reference, which is given back here; info is a copy and stays
        // usable.
        f2->release();
    }
    std::ostringstream text;
    // The SDK's string of the class id: what hosts store in their projects.
    FUID::String id{};
    FUID::fromTUID(audio.cid).toString(id);
    // A class may leave its vendor empty; the factory's vendor then stands in.
    text << "name\t" << audio.name << "\nvendor\t" << (info.vendor[0] ? info.vendor : factory.vendor) << "\nversion\t"
         << info.version << "\nid\t" << id << "\nfeatures\t" << info.subCategories << "\nsdk\t" << info.sdkVersion << '\n';

    // Declared after module, so it is destroyed first, while the module is still loaded.
    Vst3Instance instance(module, path);
    IComponent& c = instance.component();
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            for (int32 i = 0, n = c.getBusCount(type, dir); i < n; ++i) {
                BusInfo bus{};
                // Skipping a bus does not renumber the rest, because the printed number is the
                // bus's own index.
                if (c.getBusInfo(type, dir, i, bus) != kResultOk) continue;
                text << (type == kAudio ? "audio-bus\t" : "event-bus\t") << (dir == kInput ? "in" : "out") << '\t' << i
                     << '\t' << qor::vst3::narrow(bus.name, 128) << '\t' << bus.channelCount << '\n';
            }
        }
    }
    const auto infos = instance.parameter_infos();
    text << "params " << infos.size() << '\n';
    for (const ParameterInfo& p : infos) {
        const std::string units = qor::vst3::narrow(p.units, 128);
        std::string value = instance.value_text(p.id, instance.controller().getParamNormalized(p.id));
        // The unit joins only a value that has text: "440" and "Hz" give "440 Hz", while an empty
        // value stays empty.
        if (!value.empty() && !units.empty()) value += " " + units;
        // Normalised values run from 0 to 1, so the two range columns are constants.
        text << p.id << '\t' << qor::vst3::narrow(p.title, 128) << "\t0\t1\t" << number(p.defaultNormalizedValue) << '\t'
             << value << '\n';
    }
    return text.str();
}

} // namespace

int info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string plugin_path;
    std::string format = "clap";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option counts only with an acceptable value after it; "--format vst2" is therefore
        // reported as an unexpected '--format'. A repeated option keeps its last value.
        if (args[i] == "--plugin" && i + 1 < args.size()) {
            plugin_path = args[++i];
        } else if (args[i] == "--format" && i + 1 < args.size() && (args[i + 1] == "clap" || args[i + 1] == "vst3")) {
            format = args[++i];
        } else {
            err << "morvane info: unexpected argument '" << args[i] << "'\n";
            return kUsage;
        }
    }
    // Waits until all arguments are read, since --format may follow and decides the default.
    if (plugin_path.empty()) plugin_path = format == "vst3" ? default_vst3_path() : default_plugin_path();
    try {
        if (format == "vst3") {
            out << describe_vst3(plugin_path);
            return kOk;
        }
        // The library must outlive the plug-in made from it, hence this order of declaration.
        ClapLibrary library(plugin_path);
        HostedPlugin hosted(library);
        const clap_plugin_descriptor_t& d = hosted.descriptor();
        std::ostringstream text;
        text << "name\t" << d.name << "\nvendor\t" << d.vendor << "\nversion\t" << d.version << "\nid\t" << d.id
             << "\nfeatures\t";
        // The list ends with a null pointer, and the list pointer itself may be null.
        for (const char* const* f = d.features; f && *f; ++f) text << (f == d.features ? "" : " ") << *f;
        text << '\n';

        const clap_plugin_t& p = hosted.plugin();
        // Ports are an optional extension: without it no port lines appear.
        if (const auto* ports = hosted.audio_ports()) {
            for (bool input : {true, false}) {
                for (std::uint32_t i = 0, n = ports->count(&p, input); i < n; ++i) {
                    clap_audio_port_info_t info{};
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
                    // The dialects are bit flags, so a port that takes both prints "clap midi".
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
            // Unlike the VST3 rows, range and default are in the parameter's own plain values.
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
