#include "tools/commands/host_state_files.h"

#include <filesystem>
#include <optional>

#include "framework/chunk/state_chunk.h"
#include "platform/file.h"
#include "presets/preset_paths.h"
#include "tools/hosts/clap_host.h"

namespace morvane_tool {

std::vector<std::uint8_t> read_file(const std::string& path) {
    try {
        return platform::read_whole_file(path);
    } catch (const platform::FileError& e) {
        throw HostError("\"" + path + "\": " + e.what());
    }
}

// A preset file holds the compact form; the host state carries the full form,
// which starts its blob with the preset's path. Adding that path turns one
// into the other, so a preset travels through the state extension. A file of
// the preset library keeps its place there ("Pads/Glass"), so the editor's
// browser shows it as the current preset; any other file counts as one at
// the top of the library.
std::vector<std::uint8_t> preset_as_host_state(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    qor::StateMap state;
    try {
        qor::SpanSource in(bytes);
        state = qor::chunk::read_state_chunk(in);
    } catch (const qor::chunk::FormatError& e) {
        throw HostError("\"" + path + "\": " + e.what());
    }
    const std::optional<Morvane::PresetIdentity> identity = Morvane::preset_identity(std::filesystem::absolute(path));
    const std::string preset_path = identity ? (identity->folder == "/" ? "/" : identity->folder) + "/" + identity->name
                                             : "//" + std::filesystem::path(path).stem().string();
    std::vector<std::uint8_t> blob;
    const auto length = static_cast<std::uint32_t>(preset_path.size());
    blob.insert(blob.end(), reinterpret_cast<const std::uint8_t*>(&length), reinterpret_cast<const std::uint8_t*>(&length) + 4);
    blob.insert(blob.end(), preset_path.begin(), preset_path.end());
    blob.insert(blob.end(), state.blob.begin(), state.blob.end());
    state.blob = std::move(blob);

    std::vector<std::uint8_t> out;
    qor::VectorOutputStream stream(out);
    qor::chunk::write_state_chunk(stream, state);
    return out;
}

void change_settings(const std::vector<std::pair<std::uint32_t, float>>& settings,
                     const std::function<std::vector<std::uint8_t>()>& save,
                     const std::function<bool(const std::vector<std::uint8_t>&)>& load) {
    if (settings.empty()) return;
    const std::vector<std::uint8_t> bytes = save();
    qor::StateMap state;
    try {
        qor::SpanSource in(bytes);
        state = qor::chunk::read_state_chunk(in);
    } catch (const qor::chunk::FormatError& e) {
        throw HostError(std::string("the plug-in's state cannot be read: ") + e.what());
    }
    for (const auto& [key, value] : settings) state.values[key] = value;
    std::vector<std::uint8_t> changed;
    qor::VectorOutputStream out(changed);
    qor::chunk::write_state_chunk(out, state);
    if (!load(changed)) throw HostError("the plug-in rejected the changed settings");
}

} // namespace morvane_tool
