/*
 * Works out the library's paths on first use and hands out references to that one stored set,
 * which stay valid for later callers.
 */
#include "presets/preset_locations.h"
#include "text/path_text.h"

#include "platform/user_data_folder.h"

namespace Morvane {

namespace {

struct Locations {
    std::filesystem::path library, presets, index;
};

const Locations& locations() {
    // The static runs the lambda once, even when threads race to the first call; a data folder
    // appearing later goes unnoticed.
    static const Locations paths = [] {
        Locations l;
        const std::string data = platform::user_data_folder();
        if (data.empty()) return l;   // nowhere to keep a library; every file access fails
        l.library = brisk::path_of_utf8(data) / "morvane";
        l.presets = l.library / "presets";
        l.index = l.library / "presets.db";
        return l;
    }();
    return paths;
}

} // namespace

const std::filesystem::path& library_folder() { return locations().library; }
const std::filesystem::path& presets_folder() { return locations().presets; }
const std::filesystem::path& presets_db_path() { return locations().index; }

} // namespace Morvane
