#pragma once

#include <string>

namespace platform {

// Renames the file from over the file to (UTF-8 paths), replacing it in one
// step. Returns 0 or the system's own error code, so that callers report
// the system's reason (std::filesystem::rename gives errno values on Windows
// too, which FormatMessage would read as other errors).
int rename_over(const std::string& from, const std::string& to);

} // namespace platform
