#pragma once

#include <filesystem>

namespace Morvane {

// Where the preset library lives: the folder "morvane" in the user's data
// folder, with the folder "presets" and the index "presets.db" inside it.
// Computed once per process; all empty when the user has no data folder.
const std::filesystem::path& library_folder();
const std::filesystem::path& presets_folder();
const std::filesystem::path& presets_db_path();

} // namespace Morvane
