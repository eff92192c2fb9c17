#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/gui/scale.h"

// The user's preferences for the plug-in, such as the editor's zoom, in one
// small text file of the library folder (preferences.txt beside presets.db).
// A preference belongs to the user, not to a sound: no state or preset ever
// holds one.
//
// The file is UTF-8 text, one "key = value" a line (blanks around either
// are allowed); blank lines and lines starting with "#" are comments. A
// rewrite changes only its own key's line and keeps every other line as it
// was, keys of newer versions included, so versions can share the file.
// Keys: zoom, the editor's zoom in whole percent (100, 125, ... 300).
//
// File I/O of a few hundred bytes: call it on the GUI thread, when an editor
// opens and when the user chooses. Processes share the file: a write puts a
// complete new file in place of the old in one rename, so a read sees the
// one or the other, never a part (of two writes at the same instant the
// later one stays).
namespace Morvane {

inline constexpr std::string_view kPreferencesFileName = "preferences.txt";

std::filesystem::path preferences_path(const std::filesystem::path& folder);

// The zoom the user last chose in the editor's zoom menu, for a new editor.
// Nothing when the file or its zoom line is missing. Nothing too when the
// file cannot be read or the value is not a whole percentage from 1 to 1000,
// said on standard error; the file stays as it is until the user chooses
// again. A percentage between the steps (a step of a newer version) lands
// on the nearest.
std::optional<qor::Scale> remembered_zoom(const std::filesystem::path& folder);

// Remembers the user's choice for new editors: the file with its zoom line
// set, made (with the folder) when missing. False when it cannot be written,
// or when the file is there but cannot be read (writing would lose what it
// holds); error, when given, then says why, and the file is as it was.
bool remember_zoom(const std::filesystem::path& folder, qor::Scale zoom, std::string* error);

} // namespace Morvane
