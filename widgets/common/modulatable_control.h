#pragma once

namespace Morvane {

// A control that can show the range over which the engine currently moves
// its parameter. lo and hi are offsets in normalised units around the
// control's own position; each control stores them and repaints itself.
class IModulatableControl {
public:
    virtual void set_modulation_range(float lo, float hi) = 0;

protected:
    ~IModulatableControl() = default;
};

} // namespace Morvane
