#pragma once

#include <cmath>
#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/path.h"

// Shapes at a zoom. A widget builds its curves and areas in layout
// coordinates (where its hit tests live) and hands them to the rasterizer
// through the canvas's DeviceMap, so they are rasterised at the device's
// own resolution: crisp edges at every zoom, never enlarged layout pixels.
// The cells a widget keeps are device pixels of the map they were built
// with; a widget rebuilds them when the map of the canvas it draws into
// differs. At 100 % the map is the identity, bit for bit.
namespace Morvane {

struct DeviceMap {
    double factor = 1.0;   // device pixels per layout pixel
    double x = 0.0;        // where layout (0, 0) of the view lies in its device pixels
    double y = 0.0;

    // The toolkit's own mapping of the canvas's layout points (path.h), so
    // the cells a widget keeps land where the toolkit's paths would.
    static DeviceMap of(const qor::Canvas& canvas) {
        const qor::PathMapping m = qor::path_mapping(canvas);
        return {m.factor, m.x, m.y};
    }

    double map_x(double layout) const { return layout * factor + x; }
    double map_y(double layout) const { return layout * factor + y; }
    qor::PathPoint operator()(qor::PathPoint p) const {
        return {static_cast<float>(map_x(p.x)), static_cast<float>(map_y(p.y))};
    }
    // A length (a line's width) in device pixels.
    float length(float layout) const { return static_cast<float>(layout * factor); }
    // A layout coordinate in the rasterizer's 1/256 device pixel.
    std::int32_t subpixel_x(double layout) const { return qor::to_subpixel(static_cast<float>(map_x(layout))); }
    std::int32_t subpixel_y(double layout) const { return qor::to_subpixel(static_cast<float>(map_y(layout))); }

    bool operator==(const DeviceMap&) const = default;
};

// A vertex source whose vertices go through a map on their way to the
// stroker or the rasterizer.
template <class Source>
class DevicePath {
public:
    DevicePath(Source& source, const DeviceMap& map) : source_(source), map_(map) {}

    void rewind() { source_.rewind(); }
    unsigned next_vertex(float* x, float* y) {
        const unsigned cmd = source_.next_vertex(x, y);
        if (qor::is_vertex(cmd)) {
            const qor::PathPoint p = map_({*x, *y});
            *x = p.x;
            *y = p.y;
        }
        return cmd;
    }

private:
    Source& source_;
    DeviceMap map_;
};

} // namespace Morvane
