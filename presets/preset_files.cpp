#include "presets/preset_files.h"

#include <mutex>
#include <optional>
#include <vector>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "presets/brisk/file.h"
#include "presets/brisk/log.h"
#include "presets/brisk/replace_file.h"
#include "presets/database.h"
#include "presets/desktop_calls.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"

namespace Morvane {

namespace {

// Reads a chunk straight from a preset file. Read errors propagate as
// brisk::IOError; a file that ends early is a short read, a format error.
class PresetFileInput final : public qor::InputStream {
public:
    explicit PresetFileInput(brisk::File& file) : file_(file) {}
    bool read(void* destination, std::uint32_t count) override { return file_.read(destination, count).complete; }

private:
    brisk::File& file_;
};

} // namespace

std::filesystem::path PresetEditor::choose_save_file(const std::string& title,
                                                     const std::filesystem::path& proposal) {
    return Morvane::choose_save_file(native_window(), title, proposal);
}

void save_preset(Plugin& plugin, PresetEditor& editor) {
    std::optional<std::filesystem::path> proposal;
    {
        std::lock_guard guard(plugin.command_lock());
        proposal = preset_path(plugin.preset_folder, plugin.preset_name);
    }
    std::filesystem::path path =
        editor.choose_save_file("Save preset", proposal.value_or(presets_folder() / "INIT.owp"));
    if (path.empty()) return;
    path.replace_extension(".owp");
    brisk::log_progress("Save '" + path.string() + "'\n");

    StateMap state;
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.collect_state(state, true);
    }
    try {
        std::vector<std::uint8_t> bytes;
        qor::VectorOutputStream stream(bytes);
        qor::chunk::write_state_chunk(stream, state);
        brisk::replace_file(path, bytes);
    } catch (const std::exception& e) {
        // Nothing was saved: the index, the current preset, the modified
        // flag and any file at path stay as they were.
        brisk::log_error("Error writing preset " + brisk::quoted(path.string()) + ": " + e.what() + "\n");
        return;
    }
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.preset_modified = false;
    }

    // A file outside the library is written but neither indexed nor made current.
    const std::optional<PresetIdentity> identity = preset_identity(path);
    if (!identity) return;
    plugin.database->add_preset(identity->folder, identity->name);
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.preset_folder = identity->folder;
        plugin.preset_name = identity->name;
    }
    editor.refresh_browser();
}

void load_preset(Plugin& plugin, PresetEditor& editor, const std::string& folder, const std::string& name) {
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.preset_folder = folder;
        plugin.preset_name = name;
    }
    const std::optional<std::filesystem::path> path = preset_path(folder, name);
    const std::string shown = path ? path->string() : folder + "/" + name;
    brisk::log_progress("Load " + brisk::quoted(shown) + "\n");

    try {
        StateMap state;
        bool opened = false;
        if (path) {
            try {
                brisk::File file(*path, brisk::OpenMode::Read);
                opened = true;
                PresetFileInput input(file);
                state = qor::chunk::read_state_chunk(input);
            } catch (const brisk::IOError&) {
                opened = false;
            }
        } else {
            brisk::log_error("Refusing preset " + brisk::quoted(shown) + " outside the presets folder\n");
        }
        // Unreadable or refused: the initial sound, as for INIT.
        plugin.apply_state(opened ? state : plugin.init_state, true);
    } catch (const std::exception&) {
        brisk::log_error("Error reading preset " + brisk::quoted(shown) + "\n");
        return;
    }
    plugin.host->mark_dirty();
    plugin.host->values_changed();
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.preset_modified = false;
    }
    editor.refresh_controls();
}

} // namespace Morvane
