#pragma once

#include <optional>

#include "framework/gui/scale.h"

namespace qor::adapter {

// The desktop's zoom as the adapters read it when they first choose a zoom
// for an editor, which is before any window of the editor exists (a host
// asks for the size first). Nothing while the desktop's setting cannot be
// read here: the host's factor and the user's choice still decide.
inline std::optional<Scale> desktop_zoom() { return std::nullopt; }

} // namespace qor::adapter
