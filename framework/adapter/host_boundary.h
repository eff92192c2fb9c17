#pragma once

#include <type_traits>
#include <utility>

namespace qor::adapter {

// Runs the body of a host callback so that no exception crosses into the
// host: a throw becomes `failure`, the answer the standard has for it.
template <class F>
std::invoke_result_t<F> guarded(std::invoke_result_t<F> failure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return failure;
    }
}

// The same for a callback the standard gives no way to fail: a throw is dropped.
template <class F>
void guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

} // namespace qor::adapter
