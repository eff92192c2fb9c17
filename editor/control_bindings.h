#pragma once

#include <cstdint>
#include <span>

// What each control id of the editor edits: a host parameter or a setting of
// the sound, by key, for the control's own index or for the modulator, Xform
// or wave slot the editor shows at the moment. The editor writes a control
// through its row and sets it back from the same row.
namespace Morvane::bindings {

enum class Kind : std::uint8_t {
    Parameter,   // a host-visible parameter: the host hears of the edit
    Setting,     // a setting of the sound: handed to the engine, the project is marked dirty
    Preference,  // kept beside the sound, not in it (grid, tools): no modified mark
    View,        // only changes what the editor shows
};

enum class Per : std::uint8_t {
    Control,     // key + (id - first id)
    Modulator,   // key + the selected modulator
    Xform,       // key + the selected Xform
    WaveSlot,    // key + the wave slot shown in the wave editor
};

struct Binding {
    std::uint32_t first_id;
    std::uint8_t count;
    std::uint32_t key;   // kNoKey: the row has no key of its own
    Per per;
    Kind kind;
};

inline constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

std::span<const Binding> table();
// The row holding id, or null for ids the editor does not bind.
const Binding* find(std::uint32_t id);

// The key control id edits with modulator k, Xform j and wave slot s shown.
std::uint32_t key_of(std::uint32_t id, int k, int j, int s);

// Whether an edit of id marks the preset as modified ("*").
bool marks_preset_modified(std::uint32_t id);
// Whether an edit of id tells the host the project changed.
bool marks_project_dirty(std::uint32_t id);

} // namespace Morvane::bindings
