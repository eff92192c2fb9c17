#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Morvane {

// The desktop's modal save dialog for presets, opened in the folder of
// proposal, with the preset filter and a question before overwriting.
// Returns the chosen path, or empty when cancelled, when no dialog program is
// installed (said on standard error) or when proposal has 260 characters or
// more. owner is the native window the dialog belongs to, or 0.
std::filesystem::path choose_save_file(std::uintptr_t owner, const std::string& title,
                                       const std::filesystem::path& proposal);

// Opens the folder holding path in the desktop's file browser; a path that
// does not exist does nothing.
void show_in_file_browser(const std::filesystem::path& path);

} // namespace Morvane
