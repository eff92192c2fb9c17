#pragma once

#include <string>

namespace platform {

// Shows a file or folder (UTF-8 path) in the desktop's file browser: on
// Windows, Explorer opens its folder with the item selected; elsewhere the
// folder holding it opens through xdg-open, started without a shell.
// Returns 0 or the system's error code (not found: no xdg-open).
int show_in_file_browser(const std::string& path);

} // namespace platform
