#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/gui/canvas.h"

// Layout-unit helpers over views drawn at a zoom: how large a view is in
// layout pixels, and the part of it that covers a layout rectangle, with the
// origin set so that the part's edges round as the whole view's do. At 100 %
// they are the plain pointer arithmetic of an unzoomed view.
namespace qor {

template <class View>
std::int32_t layout_width(const View& view) {
    return view.scale.to_layout(view.scale.to_device(view.origin.x) + view.width) - view.origin.x;
}

template <class View>
std::int32_t layout_height(const View& view) {
    return view.scale.to_layout(view.scale.to_device(view.origin.y) + view.height) - view.origin.y;
}

// The part of view under r (layout units relative to the view), clipped to
// the view; an empty part when they do not meet.
template <class View>
View view_part(const View& view, Rect r) {
    const Scale s = view.scale;
    const Point o = view.origin;
    const std::int32_t x0 = s.to_device(o.x);
    const std::int32_t y0 = s.to_device(o.y);
    const std::int32_t left = std::clamp(s.to_device(o.x + r.left) - x0, 0, view.width);
    const std::int32_t top = std::clamp(s.to_device(o.y + r.top) - y0, 0, view.height);
    const std::int32_t right = std::clamp(s.to_device(o.x + r.right) - x0, left, view.width);
    const std::int32_t bottom = std::clamp(s.to_device(o.y + r.bottom) - y0, top, view.height);
    View part = view;
    if constexpr (requires { view.pixels; })
        part.pixels = view.pixels + static_cast<std::ptrdiff_t>(top) * view.stride + left;
    else
        part.bytes = view.bytes + static_cast<std::ptrdiff_t>(top) * view.stride + left;
    part.width = right - left;
    part.height = bottom - top;
    part.origin = {o.x + r.left, o.y + r.top};
    return part;
}

} // namespace qor
