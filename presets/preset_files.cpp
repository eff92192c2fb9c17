#include "presets/preset_files.h"
#include "text/path_text.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "files/log.h"
#include "files/replace_file.h"
#include "framework/chunk/state_chunk.h"
#include "presets/database.h"
#include "presets/desktop_calls.h"
#include "presets/index_names.h"
#include "presets/preset_file_reader.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets/preset_sound.h"

namespace Morvane {

std::filesystem::path PresetEditor::choose_save_file(const std::string& title,
                                                     const std::filesystem::path& proposal) {
    // The namespace is spelled out because the plain name would find this member instead of the
    // free function.
    return Morvane::choose_save_file(native_window(), title, proposal);
}

void save_preset(PresetSound& sound, PresetEditor& editor) {
    const PresetIdentity current = sound.current_preset();
    const std::optional<std::filesystem::path> proposal = preset_path(current.folder, current.name);
    std::filesystem::path path =
        editor.choose_save_file("Save preset", proposal.value_or(presets_folder() / "INIT.owp"));
    if (path.empty()) return;
    path.replace_extension(".owp");
    brisk::log_progress("Save '" + brisk::utf8_of(path) + "'\n");

    // Names that would break lines of the library's listings, or that the
    // index cannot hold, are refused before anything is written.
    const std::optional<PresetIdentity> identity = preset_identity(path);
    std::string problem;
    if (identity) {
        problem = new_preset_name_problem(identity->name);
        if (problem.empty() && identity->folder != "/") problem = new_folder_problem(identity->folder);
    } else if (has_control_character(brisk::utf8_of(path.filename()))) {
        problem = "a file name must not hold control characters (such as tab or line feed)";
    }
    if (!problem.empty()) {
        brisk::log_error("Error writing preset " + brisk::quoted(brisk::utf8_of(path)) + ": " + problem + "\n");
        return;
    }

    const qor::StateMap state = sound.preset_state();
    try {
        std::vector<std::uint8_t> bytes;
        qor::VectorOutputStream stream(bytes);
        qor::chunk::write_state_chunk(stream, state);
        brisk::replace_file(path, bytes);
    } catch (const std::exception& e) {
        // Nothing was saved: the index, the current preset, the modified
        // flag and any file at path stay as they were.
        brisk::log_error("Error writing preset " + brisk::quoted(brisk::utf8_of(path)) + ": " + e.what() + "\n");
        return;
    }
    sound.clear_preset_modified();

    // A file outside the library is written but neither indexed nor made current.
    if (!identity) return;
    sound.preset_index().add_preset(identity->folder, identity->name);
    sound.set_current_preset(*identity);
    editor.refresh_browser();
}

void load_preset(PresetSound& sound, PresetEditor& editor, const std::string& folder, const std::string& name) {
    sound.set_current_preset({folder, name});
    const std::optional<std::filesystem::path> path = preset_path(folder, name);
    const std::string shown = path ? path->string() : folder + "/" + name;
    brisk::log_progress("Load " + brisk::quoted(shown) + "\n");

    try {
        std::optional<std::vector<std::uint8_t>> bytes;
        if (path) {
            // INIT has no file, nor has a preset removed since the last scan:
            // no error of the user's, so nothing to report.
            std::error_code ec;
            if (std::filesystem::exists(*path, ec)) {
                try {
                    bytes = read_preset_file(*path);
                } catch (const brisk::IOError&) {
                }
            }
        } else {
            brisk::log_error("Refusing preset " + brisk::quoted(shown) + " outside the presets folder\n");
        }
        // Unreadable or refused: the initial sound, as for INIT.
        sound.load_preset_state(bytes ? parse_preset_file(*bytes) : sound.initial_state());
    } catch (const std::exception& e) {
        brisk::log_error("Error reading preset " + brisk::quoted(shown) + ": " + e.what() + "\n");
        return;
    }
    sound.tell_host_of_load();
    sound.clear_preset_modified();
    editor.refresh_controls();
}

} // namespace Morvane
