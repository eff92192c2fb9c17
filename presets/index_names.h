#pragma once

#include <string>
#include <string_view>

namespace Morvane {

// Which folder and preset names the index holds, which a new preset may
// take, and how names are shown on a line of text.

// A folder the index can hold: "/" or a relative path such as "Bass/Dark"
// (no empty, "." or ".." element, no NUL). Anything else in presets.db is
// damage, not an entry.
bool is_index_folder(std::string_view folder);
// A preset name the index can hold: not empty, no "/" and no NUL.
bool is_index_preset_name(std::string_view name);

// C0 controls (tab and line feed among them), DEL, and the C1 controls
// U+0080 to U+009F, which some terminals obey too.
bool has_control_character(std::string_view text);

// Why a new preset (saved or imported) cannot take this folder or name;
// empty when it can. Names must be UTF-8 without control characters, within
// the lengths the scan takes. Files that other programs put into the library
// may still hold control characters: the scan lists them.
std::string new_folder_problem(std::string_view folder);
std::string new_preset_name_problem(std::string_view name);

// The name for one field of a line of text: a backslash becomes "\\", tab,
// line feed and carriage return "\t", "\n" and "\r", other control bytes and
// bytes that are not UTF-8 "\xHH", C1 controls "\u0080" to "\u009f". So a
// name can neither split a line nor a field, nor drive the terminal.
std::string escaped_for_line(std::string_view name);

} // namespace Morvane
