#pragma once

#include "framework/chunk/state_map.h"
#include "presets/preset_paths.h"

namespace Morvane {

class Database;

// What saving and loading a preset needs of the plug-in: its sound in the
// compact form a preset file holds, the preset it shows as current with the
// mark that the sound has moved away from it, the host to tell of a load,
// and the preset index. The plug-in implements it; the preset actions call
// it on the user-interface thread, and each call takes the locks it needs.
class PresetSound {
public:
    // The preset the plug-in shows as current.
    virtual PresetIdentity current_preset() = 0;
    virtual void set_current_preset(const PresetIdentity& preset) = 0;

    // The sound, compact.
    virtual qor::StateMap preset_state() = 0;
    // What a preset without a file (INIT) holds: the initial sound.
    virtual const qor::StateMap& initial_state() const = 0;
    // Replaces the sound by a compact state. Throws, leaving the sound as it
    // was, when the state holds a setting out of its range.
    virtual void load_preset_state(const qor::StateMap& state) = 0;

    // The sound is the current preset's again.
    virtual void clear_preset_modified() = 0;
    // After a load: the host marks its project changed and reads every value anew.
    virtual void tell_host_of_load() = 0;

    // The index a preset saved into the library enters.
    virtual Database& preset_index() = 0;

protected:
    ~PresetSound() = default;
};

} // namespace Morvane
