#pragma once

#include <string>

namespace platform {

// Opens a folder in the desktop's file browser (xdg-open, started without a
// shell). Returns 0 or the system's error code (ENOENT: no xdg-open).
int open_in_file_browser(const std::string& folder);

} // namespace platform
