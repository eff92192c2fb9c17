#pragma once

#include <iosfwd>
#include <string>

namespace morvane_tool {

// Exit statuses of the tool.
inline constexpr int kOk = 0;
inline constexpr int kUsage = 1;
inline constexpr int kFailed = 2;

// Writes the initial sound as a preset file.
int preset_init(const std::string& path, std::ostream& out, std::ostream& err);
// Prints a preset file or a saved host state; nothing reaches out on failure.
int preset_show(const std::string& path, std::ostream& out, std::ostream& err);

} // namespace morvane_tool
