#pragma once

#include "framework/gui/control.h"
#include "widgets/common/callbacks.h"

namespace Morvane::gestures {

// A control that takes modulation-source drops: it lights up while a drag
// hovers it, goes dark when the drag leaves or drops, and hands the payload
// of a drop to its drop callback.
class DropTarget {
public:
    explicit DropTarget(qor::Control& owner) : owner_(owner) {}
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    bool highlighted() const { return highlighted_; }
    bool accepts() const { return static_cast<bool>(on_drop); }

    // A drag moves over the owner. True, with a repaint, only when the
    // highlight comes on now.
    bool drag_over();
    // The pointer left (or the drag ended): highlight off, repaint, leave callback.
    void leave();
    // leave(), then the drop callback with the payload.
    void drop(unsigned payload);

    DropCallback on_drop;
    Callback on_leave;

private:
    qor::Control& owner_;
    bool highlighted_ = false;
};

} // namespace Morvane::gestures
