#pragma once

#include <vector>

#include "framework/gui/control.h"

namespace qor {

// An inner node of the control tree. It holds its children without owning
// them, draws them in insertion order (later ones on top) and hit-tests them
// in insertion order (earlier ones win). It paints nothing itself and ignores
// the events that reach it.
class WidgetContainer : public Control {
public:
    using Control::Control;

    // Appends child unless it is already there, and makes this its parent.
    void add(Control& child);
    // Forgets every child, keeping the storage for the next fill.
    void clear();
    const std::vector<Control*>& children() const { return children_; }

    Control* hit_test(std::int32_t x, std::int32_t y) override;
    void draw(Canvas canvas, Rect clip) override;

private:
    std::vector<Control*> children_;
};

} // namespace qor
