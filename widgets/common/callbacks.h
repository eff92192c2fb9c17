#pragma once

#include <functional>

// The callbacks widgets report through. They run on the user-interface
// thread, where owning, copyable callables are fine; an empty one is "not set".
namespace Morvane {

using Callback = std::function<void()>;
using SelectCallback = std::function<void(int index)>;
using DropCallback = std::function<void(unsigned payload)>;
// A value to show, with an anchor in window pixels, or (0, 0) to keep the
// tooltip where it is and only change its text.
using TooltipCallback = std::function<void(float value, int x, int y)>;

} // namespace Morvane
