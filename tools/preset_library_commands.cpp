/*
 * Backs the commands that list, rescan and import presets in the user's library. Listing and
 * rescanning wait for the shared database's scan, then read its folder map under its lock and
 * print only after letting the lock go. Importing checks the folder and preset name, loads the
 * file into a real plug-in instance as the validity test, copies the bytes into the library, and
 * adds the entry to the index last. Failures go to the error stream and set the exit code.
 */
#include "tools/preset_library_commands.h"

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "framework/null_host.h"
#include "presets/brisk/create_directories.h"
#include "presets/brisk/file.h"
#include "presets/brisk/log.h"
#include "presets/brisk/replace_file.h"
#include "presets/brisk/utf8_decoder.h"
#include "presets/database.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets/preset_scan.h"
#include "tools/preset_commands.h"

namespace morvane_tool {

namespace {

using Morvane::Database;

// Decodes the whole text and discards the characters; next() returning 0 ends the loop, and a
// DecodeError becomes false.
bool is_utf8(const std::string& text) {
    try {
        brisk::text::Utf8Decoder decoder(text);
        while (decoder.next() != 0) {
        }
        return true;
    } catch (const brisk::text::DecodeError&) {
        return false;
    }
}

// The folder as the index names it ("/" or "Bass/Dark"), or why it cannot
// hold presets the scan finds.
std::optional<std::string> index_folder(const std::string& text, std::string& why) {
    std::string folder;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string element = text.substr(start, end - start);
        // For the last element end is text.size(), so start moves past it and ends the loop.
        start = end + 1;
        if (element.empty()) continue;
        // This also turns away "." and "..", so the result holds no relative steps.
        if (element[0] == '.') {
            why = "folder names starting with \".\" are not part of the library";
            return std::nullopt;
        }
        if (!folder.empty()) folder += '/';
        folder += element;
    }
    if (folder.empty()) return "/";
    if (folder.size() > Morvane::kMaxFolderNameBytes || !is_utf8(folder)) {
        why = "the folder name must be UTF-8 of at most 255 bytes";
        return std::nullopt;
    }
    return folder;
}

// Returns an empty string when the name is acceptable, otherwise the text to show. The "INIT"
// comparison is exact, so "Init" passes.
std::string preset_name_problem(const std::string& name) {
    if (name.empty() || name[0] == '.') return "a preset name must not be empty or start with \".\"";
    if (name == "INIT") return "\"INIT\" is the initial sound and has no file in the library";
    if (name.size() > Morvane::kMaxPresetNameBytes || !is_utf8(name))
        return "a preset name must be UTF-8 of at most 63 bytes";
    return {};
}

} // namespace

int presets_list(std::ostream& out, std::ostream& err) {
    const std::shared_ptr<Database> db = Database::shared();
    if (const std::string error = db->wait_for_scan(); !error.empty()) {
        err << "morvane: cannot scan " << brisk::quoted(Morvane::presets_folder().string()) << ": " << error << '\n';
        return kFailed;
    }
    // Collected under the lock but written after it, so a slow output stream does not hold up
    // other users of the database.
    std::string text;
    {
        std::lock_guard guard(db->lock());
        for (const auto& [folder, names] : db->presets()) {
            // A folder without presets still gets a line, with nothing after the tab.
            if (names.empty()) text += folder + "\t\n";
            for (const std::string& name : names) text += folder + '\t' + name + '\n';
        }
    }
    out << text;
    return kOk;
}

int presets_rescan(std::ostream& out, std::ostream& err) {
    const std::shared_ptr<Database> db = Database::shared();
    db->rescan_filesystem();
    if (const std::string error = db->wait_for_scan(); !error.empty()) {
        err << "morvane: cannot scan " << brisk::quoted(Morvane::presets_folder().string()) << ": " << error << '\n';
        return kFailed;
    }
    std::size_t folders = 0, presets = 0;
    {
        std::lock_guard guard(db->lock());
        folders = db->presets().size();
        for (const auto& entry : db->presets()) presets += entry.second.size();
    }
    out << "scanned " << brisk::quoted(Morvane::presets_folder().string()) << ": " << presets << " presets in "
        << folders << " folders\n";
    return kOk;
}

int presets_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, folder_text = "/";
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force") {
            // A trailing --folder without a value and a second file name both fall through to the
            // usage error below.
            force = true;
        } else if (args[i] == "--folder" && i + 1 < args.size()) {
            folder_text = args[++i];
        } else if (source.empty() && !args[i].starts_with("--")) {
            source = args[i];
        } else {
            err << "morvane: unexpected argument '" << args[i] << "'\n"
                << "usage: morvane presets import FILE.owp [--folder FOLDER] [--force]\n";
            return kUsage;
        }
    }
    if (source.empty()) {
        err << "usage: morvane presets import FILE.owp [--folder FOLDER] [--force]\n";
        return kUsage;
    }

    std::string why;
    const std::optional<std::string> folder = index_folder(folder_text, why);
    if (!folder) {
        err << "morvane: cannot import into " << brisk::quoted(folder_text) << ": " << why << '\n';
        return kFailed;
    }
    // The preset takes its name from the file: "in/Warm Pad.owp" gives "Warm Pad".
    const std::string name = std::filesystem::path(source).stem().string();
    if (const std::string problem = preset_name_problem(name); !problem.empty()) {
        err << "morvane: cannot import " << brisk::quoted(source) << ": " << problem << '\n';
        return kFailed;
    }

    std::vector<std::uint8_t> bytes;
    try {
        brisk::File file(source, brisk::OpenMode::Read);
        bytes = file.read_to_end();
    } catch (const brisk::IOError& e) {
        err << "morvane: " << brisk::quoted(source) << ": " << e.what() << '\n';
        return kFailed;
    }
    // A valid preset is one the plug-in loads: the chunk and every setting.
    qor::NullHost host;
    // host is declared before the plug-in so that it is destroyed after it.
    auto plugin = std::make_unique<Morvane::Plugin>(host);
    try {
        qor::SpanSource input(bytes);
        // Loading is only the test; the bytes copied later are the ones read, not a re-saved
        // state.
        plugin->apply_state(qor::chunk::read_state_chunk(input), true);
    } catch (const std::exception& e) {
        err << "morvane: " << brisk::quoted(source) << " is not a valid preset: " << e.what() << '\n';
        return kFailed;
    }

    const std::optional<std::filesystem::path> target = Morvane::preset_path(*folder, name);
    if (!target) {
        err << "morvane: no preset library: neither $XDG_DATA_HOME nor $HOME is set\n";
        return kFailed;
    }
    std::error_code ec;
    // With --force the existence check is skipped altogether.
    if (!force && std::filesystem::exists(*target, ec)) {
        err << "morvane: " << brisk::quoted(target->string()) << " already exists (use --force to replace it)\n";
        return kFailed;
    }
    // The folder may be new to the library, and the file can only be created in an existing
    // directory.
    brisk::create_directories(target->parent_path());
    try {
        brisk::replace_file(*target, bytes);   // a replaced preset survives a failed copy
    } catch (const brisk::IOError& e) {
        err << "morvane: " << brisk::quoted(target->string()) << ": " << e.what() << '\n';
        return kFailed;
    }

    Database& db = *plugin->database;
    // The index entry follows the successful copy, so a failed copy never adds a name without its
    // file.
    db.add_preset(*folder, name);
    // Waits for the index write so that its failure reaches the exit code; by then the preset file
    // is already in place.
    if (const std::string error = db.wait_until_written(); !error.empty()) {
        err << "morvane: cannot update " << brisk::quoted(Morvane::presets_db_path().string()) << ": " << error << '\n';
        return kFailed;
    }
    out << *folder << '\t' << name << '\n';
    return kOk;
}

} // namespace morvane_tool
