#include "framework/gui/widget_container.h"

#include <algorithm>

#include "framework/gui/view_parts.h"

namespace qor {

void WidgetContainer::add(Control& child) {
    if (std::find(children_.begin(), children_.end(), &child) == children_.end()) children_.push_back(&child);
    child.parent = this;
}

void WidgetContainer::clear() {
    for (Control* child : children_)
        if (child->parent == this) child->parent = nullptr;   // it may have moved to another container since
    children_.clear();
}

Control* WidgetContainer::hit_test(std::int32_t x, std::int32_t y) {
    if (!visible || x < bounds.left || x > bounds.right || y < bounds.top || y > bounds.bottom) return nullptr;
    for (Control* child : children_)
        if (Control* hit = child->hit_test(x - bounds.left, y - bounds.top)) return hit;
    return this;
}

void WidgetContainer::draw(Canvas canvas, Rect clip) {
    for (Control* child : children_) {
        const Rect& b = child->bounds;
        if (!child->visible || !(clip.right > b.left && clip.bottom > b.top && b.right > clip.left && b.bottom > clip.top))
            continue;
        // A child never paints outside this container's canvas: the part
        // beyond its right or bottom edge is cut, and one placed left of or
        // above it is a layout fault that is not drawn at all.
        if (b.left < 0 || b.top < 0) continue;
        // The child's device area, its origin set so its edges round as this canvas's do.
        const Canvas child_canvas = view_part(canvas, b);
        const Rect child_clip{std::max(clip.left, b.left) - b.left, std::max(clip.top, b.top) - b.top,
                              std::min(clip.right, b.right) - b.left, std::min(clip.bottom, b.bottom) - b.top};
        child->draw(child_canvas, child_clip);
    }
}

} // namespace qor
