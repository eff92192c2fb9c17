/*
 * Walks the presets folder depth first, with a stack of open listings in place of recursion. Each
 * frame gathers the preset names of its own folder and hands them to the result when its listing
 * ends. A finished folder that held something marks its parent, so folders on the way to a preset
 * are kept and barren ones dropped. Whatever is left out with a reason goes through one lambda
 * that both logs and records it.
 */
#include "presets/preset_scan.h"
#include "text/path_text.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/directory_iterator.h"
#include "files/log.h"

namespace Morvane {

namespace {

struct ScanFrame {
    std::string folder;
    PresetNames names;
    brisk::DirectoryIterator entries;
    bool has_content = false;
};

// The system's text alone, without the library's "filesystem error: ..." frame.
std::string reason_of(const std::filesystem::filesystem_error& e) { return e.code().message(); }

} // namespace

std::string describe(const ScanSkip& skip) {
    switch (skip.reason) {
    case ScanSkip::Reason::Unreadable: return "cannot be listed: " + skip.detail;
    case ScanSkip::Reason::NameTooLong: return "name longer than " + skip.detail + " bytes";
    case ScanSkip::Reason::FolderLink: return "a link to a folder, which the scan does not follow";
    }
    return {};
}

ScanResult scan_presets_folder(const std::filesystem::path& root) {
    brisk::log_progress("Scanning file system " + brisk::quoted(brisk::utf8_of(root)) + " for presets\n");
    ScanResult result;
    auto skip = [&](std::string name, ScanSkip::Reason reason, std::string detail) {
        ScanSkip s{std::move(name), reason, std::move(detail)};
        brisk::log_error("Skipping " + s.name + ": " + describe(s) + "\n");
        result.skipped.push_back(std::move(s));
    };

    std::vector<ScanFrame> stack;
    std::set<platform::DirectoryListing::FolderId> listed;
    stack.push_back({"/", {}, brisk::DirectoryIterator(root), false});
    listed.insert(stack.back().entries.folder_id());

    while (!stack.empty()) {
        ScanFrame& top = stack.back();
        if (top.entries.at_end()) {
            // With a preset only in "Bass/Dark", that folder is entered first and marks "Bass",
            // which then enters with no names of its own. The root is entered even when empty. The
            // flag is worked out before the names are moved away and the frame is popped.
            const bool empty = top.names.empty() && !top.has_content;
            if (!empty || stack.size() == 1) result.presets.insert_or_assign(top.folder, std::move(top.names));
            stack.pop_back();
            if (!empty && !stack.empty()) stack.back().has_content = true;
            continue;
        }

        // Copied before advance() moves the listing on. Advancing this early lets every continue
        // below go on to the next entry instead of meeting the same one again.
        const std::uint32_t attributes = top.entries.attributes();
        const std::filesystem::path path = top.entries.path();
        try {
            top.entries.advance();
        } catch (const std::filesystem::filesystem_error& e) {
            // A listing that breaks off: keep what it gave, say what is missing.
            if (stack.size() == 1) throw;
            skip(top.folder, ScanSkip::Reason::Unreadable, reason_of(e));
        }

        if (attributes & brisk::DirectoryIterator::kDirectory) {
            std::string name = brisk::utf8_of(path.lexically_relative(root).generic_string<char8_t>());
            // Following links would walk wherever they lead (the whole disk
            // for a link to "/") while presets.db is held, and would list
            // presets twice under two names.
            if (attributes & brisk::DirectoryIterator::kLink) {
                skip(std::move(name), ScanSkip::Reason::FolderLink, {});
                continue;
            }
            // The limit counts the whole path below the root, not the last element: 255 bytes
            // pass, 256 do not, and nothing beneath a refused folder is visited.
            if (name.size() > kMaxFolderNameBytes) {
                skip(std::move(name), ScanSkip::Reason::NameTooLong, std::to_string(kMaxFolderNameBytes));
                continue;
            }
            // A subfolder that cannot be listed is left out rather than
            // failing the whole library.
            std::optional<brisk::DirectoryIterator> entries;
            try {
                entries.emplace(path);
            } catch (const std::filesystem::filesystem_error& e) {
                skip(std::move(name), ScanSkip::Reason::Unreadable, reason_of(e));
                continue;
            }
            // A repeat is dropped without a skip entry; the path reached first keeps the presets.
            if (!listed.insert(entries->folder_id()).second) continue;   // reached again (a bind mount)
            stack.push_back({std::move(name), {}, std::move(*entries), false});   // top is invalid from here
        } else if (!(attributes & brisk::DirectoryIterator::kDevice)) {
            if (path.extension() == ".owp") {
                std::string stem = brisk::utf8_of(path.stem());
                // INIT is left out in every folder, since preset_path sends that name to the top
                // whatever the folder.
                if (stem != "INIT") {
                    // Counted in UTF-8 bytes, so an accented letter may take two. A refused name
                    // does not count as content: a folder holding nothing else is not entered.
                    if (stem.size() > kMaxPresetNameBytes)
                        skip((top.folder == "/" ? "" : top.folder + "/") + stem, ScanSkip::Reason::NameTooLong,
                             std::to_string(kMaxPresetNameBytes));
                    else
                        top.names.insert(std::move(stem));
                }
            }
        }
    }
    return result;
}

} // namespace Morvane
