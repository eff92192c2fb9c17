#pragma once

namespace Morvane {

// A breakpoint of a drawn shape: MSEG and XLFO point lists, Xform curves and
// drawn waveforms. curve shapes the segment that ends at this point; 0.5 is straight.
struct ShapePoint {
    float x;
    float y;
    float curve;

    bool operator==(const ShapePoint&) const = default;
};

} // namespace Morvane
