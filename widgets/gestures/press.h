#pragma once

#include "framework/gui/mouse_flags.h"

namespace Morvane::gestures {

// What a button press on a value control means.
enum class Press {
    reset,         // Ctrl held: back to the default value
    right_click,   // the right button: the control's right-click callback, nothing else
    drag,          // anything else starts a drag
};

// Which of the shared meanings a control takes part in; a control without a
// reset or a right-click callback lets those presses start a drag.
struct PressRules {
    bool ctrl_resets = true;
    bool right_clicks = true;
};

constexpr Press classify_press(qor::MouseFlags flags, PressRules rules = {}) {
    if (rules.ctrl_resets && flags.ctrl) return Press::reset;
    if (rules.right_clicks && flags.right) return Press::right_click;
    return Press::drag;
}

// A double click resets when the left button made it.
constexpr bool double_click_resets(qor::MouseFlags flags) { return flags.left; }

} // namespace Morvane::gestures
