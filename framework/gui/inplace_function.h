#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace qor {

template <class Signature, std::size_t Capacity = 32>
class InplaceFunction;

// A type-erased callable stored inside the object itself: binding one never
// touches the heap (a callable that does not fit fails to compile). It can be
// rebound but not copied or moved, as the callable's type is forgotten.
template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, InplaceFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    InplaceFunction(F&& f) {
        bind(std::forward<F>(f));
    }

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, InplaceFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    InplaceFunction& operator=(F&& f) {
        reset();
        bind(std::forward<F>(f));
        return *this;
    }

    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { reset(); }

    void reset() {
        if (destroy_) destroy_(storage_);
        invoke_ = nullptr;
        destroy_ = nullptr;
    }

    explicit operator bool() const { return invoke_ != nullptr; }

    // Calling an empty function is a programming error.
    R operator()(Args... args) const { return invoke_(storage_, std::forward<Args>(args)...); }

private:
    template <class F>
    void bind(F&& f) {
        using T = std::decay_t<F>;
        static_assert(sizeof(T) <= Capacity, "the callable does not fit in place");
        static_assert(alignof(T) <= alignof(std::max_align_t), "the callable needs a stricter alignment");
        ::new (static_cast<void*>(storage_)) T(std::forward<F>(f));
        invoke_ = [](void* s, Args... a) -> R { return (*std::launder(static_cast<T*>(s)))(std::forward<Args>(a)...); };
        destroy_ = [](void* s) { std::launder(static_cast<T*>(s))->~T(); };
    }

    alignas(std::max_align_t) mutable std::byte storage_[Capacity];
    R (*invoke_)(void*, Args...) = nullptr;
    void (*destroy_)(void*) = nullptr;
};

} // namespace qor
