#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morvane_tool {

// morvane presets list: every folder and preset of the library as a scan
// finds them, one "FOLDER<TAB>NAME" line each ("FOLDER<TAB>" for a folder
// without presets). Writes nothing to the library.
int presets_list(std::ostream& out, std::ostream& err);
// morvane presets rescan: scans the library folder and rewrites presets.db.
int presets_rescan(std::ostream& out, std::ostream& err);
// morvane presets import FILE.owp [--folder FOLDER] [--force]
int presets_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace morvane_tool
