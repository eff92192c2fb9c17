#pragma once

#include <string>

namespace platform {

// The user's folder for application data: $XDG_DATA_HOME when it is set to
// an absolute path, else ~/.local/share. Empty when no home folder is known.
std::string user_data_folder();

} // namespace platform
