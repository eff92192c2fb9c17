#pragma once

#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"

namespace qor {

// Adds the outline of a whole vertex source (rewound first), stroked with
// the stroker's width, cap and join, to the rasterizer, its points taken as
// layout points of the view mapping describes: the outline is stroked in
// layout units and mapped whole, so the stroke is as wide as the zoom makes
// its width, at device resolution. Every move_to starts a polyline of its
// own. The stroker is reset first and keeps its storage.
template <class Source>
void add_stroke(Rasterizer& rasterizer, Stroker& stroker, Source& source, const PathMapping& mapping) {
    stroker.reset();
    source.rewind();
    float x = 0.0f;
    float y = 0.0f;
    for (unsigned cmd = source.next_vertex(&x, &y); cmd != path_cmd::stop; cmd = source.next_vertex(&x, &y))
        stroker.add_vertex(x, y, cmd);
    add_path(rasterizer, stroker, mapping);
}

// The same with points already in the rasterizer's pixels.
template <class Source>
void add_stroke(Rasterizer& rasterizer, Stroker& stroker, Source& source) {
    add_stroke(rasterizer, stroker, source, PathMapping{});
}

// The widgets' line: 2 pixels, butt caps, bevel joins.
inline void set_widget_line(Stroker& stroker) {
    stroker.set_width(2.0f);
    stroker.set_line_cap(LineCap::butt);
    stroker.set_line_join(LineJoin::bevel);
}

} // namespace qor
