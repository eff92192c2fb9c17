// The plug-in as the preset actions see it (presets/preset_sound.h).
#include <mutex>

#include "core/plugin.h"

namespace Morvane {

PresetIdentity Plugin::current_preset() {
    std::lock_guard guard(command_lock_);
    return {preset_folder, preset_name};
}

void Plugin::set_current_preset(const PresetIdentity& preset) {
    std::lock_guard guard(command_lock_);
    preset_folder = preset.folder;
    preset_name = preset.name;
}

// collect_state takes no lock itself, so one hold of command_lock_ here covers the whole snapshot.
// The compact form leaves out the preset's path.
StateMap Plugin::preset_state() {
    StateMap state;
    std::lock_guard guard(command_lock_);
    collect_state(state, true);
    return state;
}

void Plugin::clear_preset_modified() {
    std::lock_guard guard(command_lock_);
    preset_modified = false;
}

// apply_state drops edits still waiting to be reported, so these two calls stand in for them.
void Plugin::tell_host_of_load() {
    host->mark_dirty();
    host->values_changed();
}

} // namespace Morvane
