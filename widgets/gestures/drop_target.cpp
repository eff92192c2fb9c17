/*
 * Switches the owner's highlight as drags come and go; a drop runs the leave callback first, so
 * the drop callback finds the highlight off.
 */
#include "widgets/gestures/drop_target.h"

#include "widgets/gestures/notify.h"

namespace Morvane::gestures {

bool DropTarget::drag_over() {
    if (highlighted_) return false;
    highlighted_ = true;
    owner_.invalidate();
    return true;
}

void DropTarget::leave() {
    highlighted_ = false;
    owner_.invalidate();
    call_if_set(on_leave);
}

void DropTarget::drop(unsigned payload) {
    leave();
    call_if_set(on_drop, payload);
}

} // namespace Morvane::gestures
