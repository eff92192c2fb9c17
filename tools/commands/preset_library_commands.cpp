#include "tools/commands/preset_library_commands.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>
#include <unistd.h>

#include "core/plugin.h"
#include "framework/null_host.h"
#include "platform/system_error.h"
#include "text/path_text.h"
#include "files/create_directories.h"
#include "files/file.h"
#include "files/log.h"
#include "files/replace_file.h"
#include "presets/database.h"
#include "presets/index_names.h"
#include "presets/preset_file_reader.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets/preset_scan.h"
#include "tools/commands/preset_commands.h"

namespace morvane_tool {

namespace {

namespace fs = std::filesystem;
using Morvane::Database;
using Morvane::escaped_for_line;
using Morvane::ScanSkip;

// The folder as the index names it ("/" or "Bass/Dark"), or why it cannot
// hold presets the scan finds.
std::optional<std::string> index_folder(const std::string& text, std::string& why) {
    std::string folder;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string element = text.substr(start, end - start);
        start = end + 1;
        if (element.empty()) continue;
        if (element[0] == '.') {
            why = "folder names starting with \".\" are not part of the library";
            return std::nullopt;
        }
        if (!folder.empty()) folder += '/';
        folder += element;
    }
    if (folder.empty()) return "/";
    why = Morvane::new_folder_problem(folder);
    if (!why.empty()) return std::nullopt;
    return folder;
}

std::string preset_name_problem(const std::string& name) {
    if (name.empty() || name[0] == '.') return "a preset name must not be empty or start with \".\"";
    if (name == "INIT") return "\"INIT\" is the initial sound and has no file in the library";
    return Morvane::new_preset_name_problem(name);
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One line per skipped entry on err; "skipped N: ..." for out when any.
std::string report_skips(const std::vector<ScanSkip>& skips, std::ostream& err) {
    if (skips.empty()) return {};
    std::map<ScanSkip::Reason, std::size_t> by_reason;
    for (const ScanSkip& skip : skips) {
        ++by_reason[skip.reason];
        err << "morvane: skipped \"" << escaped_for_line(skip.name) << "\": " << Morvane::describe(skip) << '\n';
    }
    std::string summary = "skipped " + std::to_string(skips.size()) + ":";
    const char* separator = " ";
    for (const auto& [reason, n] : by_reason) {
        summary += separator;
        separator = ", ";
        switch (reason) {
        case ScanSkip::Reason::Unreadable:
            summary += counted(n, "folder that cannot be listed", "folders that cannot be listed");
            break;
        case ScanSkip::Reason::NameTooLong: summary += counted(n, "name too long", "names too long"); break;
        case ScanSkip::Reason::FolderLink: summary += counted(n, "link to a folder", "links to folders"); break;
        }
    }
    return summary + "\n";
}

// Keeps an existing preset until the import is known to be complete.
class ExistingPreset {
public:
    // False (with why) when the file cannot be kept aside.
    bool keep(const fs::path& target, std::string& why) {
        std::error_code ec;
        real_ = target;
        if (fs::is_symlink(target, ec)) real_ = fs::weakly_canonical(target, ec);   // the copy replaces the link's file
        if (!fs::exists(real_, ec)) return true;
        // Appended piece by piece: "." + string trips GCC 12's -Wrestrict at -O3.
        std::string name = ".";
        name += brisk::utf8_of(real_.filename());
        name += ".import-" + std::to_string(::getpid());
        backup_ = real_.parent_path() / name;
        fs::create_hard_link(real_, backup_, ec);
        if (ec) fs::copy_file(real_, backup_, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            why = ec.message();
            backup_.clear();
            return false;
        }
        return true;
    }
    void put_back() {
        std::error_code ec;
        if (backup_.empty())
            fs::remove(real_, ec);
        else
            fs::rename(backup_, real_, ec);
        backup_.clear();
    }
    ~ExistingPreset() {
        std::error_code ec;
        if (!backup_.empty()) fs::remove(backup_, ec);
    }

private:
    fs::path real_, backup_;
};

} // namespace

// Listing writes nothing: no presets.db, no folder. The folder is what the
// index would hold after a scan (every preset file is written before it is
// indexed), so the scan here stays in memory, and a read-only or full
// library lists as well as any.
int presets_list(std::ostream& out, std::ostream& err) {
    const fs::path top = Morvane::presets_folder();
    if (top.empty()) {
        err << "morvane: no preset library: neither $XDG_DATA_HOME nor $HOME is set\n";
        return kFailed;
    }
    Morvane::ScanResult found;
    try {
        found = Morvane::scan_presets_folder(top);
    } catch (const fs::filesystem_error& e) {
        // No presets folder yet: an empty library, as a first scan would make it.
        if (!platform::is_not_found(e.code().value())) {
            err << "morvane: cannot scan " << brisk::quoted(brisk::utf8_of(top)) << ": " << e.code().message() << '\n';
            return kFailed;
        }
        found.presets["/"];
    }
    std::string text;
    // Names from other programs' files may hold tabs or line feeds.
    for (const auto& [folder, names] : found.presets) {
        const std::string shown = escaped_for_line(folder);
        if (names.empty()) text += shown + "\t\n";
        for (const std::string& name : names) text += shown + '\t' + escaped_for_line(name) + '\n';
    }
    out << text;
    report_skips(found.skipped, err);
    return kOk;
}

int presets_rescan(std::ostream& out, std::ostream& err) {
    const std::shared_ptr<Database> db = Database::shared();
    db->rescan_filesystem();
    if (const std::string error = db->wait_for_scan(); !error.empty()) {
        err << "morvane: cannot scan " << brisk::quoted(brisk::utf8_of(Morvane::presets_folder())) << ": " << error << '\n';
        return kFailed;
    }
    std::size_t folders = 0, presets = 0;
    std::vector<ScanSkip> skips;
    {
        std::lock_guard guard(db->lock());
        folders = db->presets().size();
        for (const auto& entry : db->presets()) presets += entry.second.size();
        skips = db->scan_skips();
    }
    out << "scanned " << brisk::quoted(brisk::utf8_of(Morvane::presets_folder())) << ": " << presets << " presets in "
        << folders << " folders\n"
        << report_skips(skips, err);
    return kOk;
}

int presets_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, folder_text = "/";
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force") {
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
        err << "morvane: cannot import into " << brisk::quoted(escaped_for_line(folder_text)) << ": " << why << '\n';
        return kFailed;
    }
    const std::string name = fs::path(source).stem().string();
    if (const std::string problem = preset_name_problem(name); !problem.empty()) {
        err << "morvane: cannot import " << brisk::quoted(escaped_for_line(source)) << ": " << problem << '\n';
        return kFailed;
    }

    // A valid preset is one the plug-in loads: the file, the chunk and every
    // setting. The file is looked at before a plug-in is made.
    std::vector<std::uint8_t> bytes;
    qor::NullHost host;
    std::unique_ptr<Morvane::Plugin> plugin;
    try {
        bytes = Morvane::read_preset_file(source);
        const qor::StateMap state = Morvane::parse_preset_file(bytes);
        plugin = std::make_unique<Morvane::Plugin>(host);
        plugin->apply_state(state, true);
    } catch (const brisk::IOError& e) {
        err << "morvane: " << brisk::quoted(source) << ": " << e.what() << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        err << "morvane: " << brisk::quoted(source) << " is not a valid preset: " << e.what() << '\n';
        return kFailed;
    }

    // The first scan is over before the copy, so that no scan of this
    // process indexes a copy that an undo below removes again.
    Database& db = *plugin->database;
    db.wait_for_scan();

    const std::optional<fs::path> target = Morvane::preset_path(*folder, name);
    if (!target) {
        err << "morvane: no preset library: neither $XDG_DATA_HOME nor $HOME is set\n";
        return kFailed;
    }
    std::error_code ec;
    if (!force && fs::exists(*target, ec)) {
        err << "morvane: " << brisk::quoted(brisk::utf8_of(*target)) << " already exists (use --force to replace it)\n";
        return kFailed;
    }
    ExistingPreset existing;
    if (!existing.keep(*target, why)) {
        err << "morvane: cannot keep a copy of " << brisk::quoted(brisk::utf8_of(*target)) << " while replacing it: " << why
            << '\n';
        return kFailed;
    }
    // Folders this import creates, deepest first, so that an undo removes them.
    std::vector<fs::path> created;
    for (fs::path level = target->parent_path(); !level.empty() && !fs::exists(level, ec);
         level = level.parent_path())
        created.push_back(level);
    auto undo = [&] {
        existing.put_back();
        for (const fs::path& level : created) fs::remove(level, ec);   // only while empty
    };
    // A folder that cannot be made is reported in the system's words, not
    // as the copy's "No such file or directory" that would follow.
    if (std::error_code made; !brisk::create_directories(target->parent_path(), made) && made) {
        for (const fs::path& level : created) fs::remove(level, ec);
        err << "morvane: cannot create the folder " << brisk::quoted(brisk::utf8_of(target->parent_path())) << ": "
            << made.message() << '\n';
        return kFailed;
    }
    try {
        brisk::replace_file(*target, bytes);   // a replaced preset survives a failed copy
    } catch (const brisk::IOError& e) {
        for (const fs::path& level : created) fs::remove(level, ec);
        err << "morvane: " << brisk::quoted(brisk::utf8_of(*target)) << ": " << e.what() << '\n';
        return kFailed;
    }

    db.add_preset(*folder, name);
    if (const std::string error = db.wait_until_written(); !error.empty()) {
        // Taken back before it reached the file: the copy goes too, so that
        // nothing is half imported and a retry is not refused.
        if (db.withdraw_preset(*folder, name)) {
            undo();
            err << "morvane: cannot update " << brisk::quoted(brisk::utf8_of(Morvane::presets_db_path())) << ": " << error
                << "; nothing was imported\n";
            return kFailed;
        }
    }
    out << escaped_for_line(*folder) << '\t' << escaped_for_line(name) << '\n';
    return kOk;
}

} // namespace morvane_tool
