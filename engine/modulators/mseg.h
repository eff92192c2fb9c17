#pragma once

#include <array>
#include <cstdint>

#include "engine/modulators/shape_segment.h"
#include "engine/vec4.h"

namespace Morvane {

// A drawn envelope played once per voice start, for the four lanes of a voice
// group (the mono voice uses lane 0). The shape's segments are shared; each
// lane keeps a cursor, its phase in the shape's x units and a copy of the
// segment it is on (a retrigger replaces that copy with a glide).
class Mseg4 {
public:
    Mseg4() { reset(); }

    // Starts the lane at the shape's beginning: a jump to the first point when
    // the shape has one at x = 0, otherwise a glide from the current value.
    void trigger(const Shape& shape, int lane);
    // Advances every lane by 2^rate_value and returns the values; at most one
    // segment boundary is crossed per lane and call.
    F4 evaluate(const Shape& shape, F4 rate_value);
    // Re-places the lanes on a rebuilt shape at their phases; finished lanes stay finished.
    void reshape(const Shape& shape);
    void reset();

    // On the final hold: after reset, and once the last point is reached.
    bool finished(int lane) const { return held_[lane] != 0; }
    bool any_active() const { return !(held_[0] & held_[1] & held_[2] & held_[3]); }
    float value(int lane) const;

private:
    void load(int lane, const ShapeSegment& s);

    std::array<std::int32_t, 4> cursor_{};
    std::array<std::uint8_t, 4> held_{};
    alignas(16) float phase_[4] = {};
    alignas(16) float x_end_[4] = {};
    alignas(16) float offset_[4] = {};
    alignas(16) float scale_[4] = {};
    alignas(16) float a_[4] = {};
    alignas(16) float b_[4] = {};
};

} // namespace Morvane
