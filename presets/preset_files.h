#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Morvane {

class PresetSound;

// What the preset actions need from the editor that runs them.
class PresetEditor {
public:
    virtual ~PresetEditor() = default;
    // The native window that owns the save dialog; 0 for none.
    virtual std::uintptr_t native_window() const { return 0; }
    // Asks where to save; empty when cancelled. The desktop's dialog.
    virtual std::filesystem::path choose_save_file(const std::string& title, const std::filesystem::path& proposal);
    // After a save made a preset current: the browser's folders and selection.
    virtual void refresh_browser() {}
    // After a load: every control.
    virtual void refresh_controls() {}
};

// The browser's save action: asks for a file (proposing the current preset),
// writes the sound in compact form as a ".owp" file, and when the file lies in
// the presets folder indexes it and makes it the current preset. Only a file
// written whole clears the modified flag; a failed save is reported on
// standard error and changes nothing else (an existing file stays as it was).
void save_preset(PresetSound& sound, PresetEditor& editor);

// The browser's load action. A preset whose file cannot be opened (INIT, a
// removed file, a name that would leave the presets folder) loads the
// initial sound instead; a malformed file is reported and changes nothing.
void load_preset(PresetSound& sound, PresetEditor& editor, const std::string& folder, const std::string& name);

} // namespace Morvane
