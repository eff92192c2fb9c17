#pragma once

#include <utility>

namespace Morvane::gestures {

// Calls a widget callback unless it is empty ("not set").
template <class F, class... Args>
void call_if_set(const F& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

} // namespace Morvane::gestures
