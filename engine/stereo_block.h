#pragma once

#include "engine/vec4.h"

namespace Morvane {

inline constexpr int kSubBlockFrames = 16;

// One 16-frame sub-block of stereo audio for four lanes (voices or unison
// layers), channel by channel.
struct StereoBlock4 {
    F4 left[kSubBlockFrames];
    F4 right[kSubBlockFrames];
};

} // namespace Morvane
