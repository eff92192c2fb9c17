#include "presets/preset_scan.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "presets/brisk/directory_iterator.h"
#include "presets/brisk/log.h"

namespace Morvane {

namespace {

struct ScanFrame {
    std::string folder;
    PresetNames names;
    brisk::DirectoryIterator entries;
    bool has_content = false;
};

} // namespace

FolderMap scan_presets_folder(const std::filesystem::path& root) {
    brisk::log_progress("Scanning file system " + brisk::quoted(root.string()) + " for presets\n");
    FolderMap result;
    std::vector<ScanFrame> stack;
    std::set<platform::DirectoryListing::FolderId> listed;
    stack.push_back({"/", {}, brisk::DirectoryIterator(root), false});
    listed.insert(stack.back().entries.folder_id());

    while (!stack.empty()) {
        ScanFrame& top = stack.back();
        if (top.entries.at_end()) {
            const bool empty = top.names.empty() && !top.has_content;
            if (!empty || stack.size() == 1) result.insert_or_assign(top.folder, std::move(top.names));
            stack.pop_back();
            if (!empty && !stack.empty()) stack.back().has_content = true;
            continue;
        }

        const std::uint32_t attributes = top.entries.attributes();
        if (attributes & brisk::DirectoryIterator::kDirectory) {
            const std::filesystem::path path = top.entries.path();
            top.entries.advance();
            std::string name = path.lexically_relative(root).generic_string();
            if (name.size() > kMaxFolderNameBytes) {
                brisk::log_error("Skipping " + name + "\n");
                continue;
            }
            // A subfolder that cannot be listed is left out rather than
            // failing the whole library.
            std::optional<brisk::DirectoryIterator> entries;
            try {
                entries.emplace(path);
            } catch (const std::filesystem::filesystem_error& e) {
                brisk::log_error("Skipping " + name + ": " + e.what() + "\n");
                continue;
            }
            if (!listed.insert(entries->folder_id()).second) continue;   // reached again through a link
            stack.push_back({std::move(name), {}, std::move(*entries), false});   // top is invalid from here
        } else if (!(attributes & brisk::DirectoryIterator::kDevice)) {
            const std::filesystem::path& path = top.entries.path();
            if (path.extension() == ".owp") {
                std::string stem = path.stem().string();
                if (stem != "INIT") {
                    if (stem.size() > kMaxPresetNameBytes)
                        brisk::log_error("Skipping " + stem + "\n");
                    else
                        top.names.insert(std::move(stem));
                }
            }
            top.entries.advance();
        } else {
            top.entries.advance();
        }
    }
    return result;
}

} // namespace Morvane
