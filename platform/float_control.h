#pragma once

#include <cstdint>
#include <xmmintrin.h>

namespace platform {

// Switches the SSE flush-to-zero bit on for the lifetime of the object and
// restores the caller's control word afterwards. Denormals-are-zero is left
// as the caller had it.
class ScopedFlushToZero {
public:
    static constexpr std::uint32_t kFlushToZeroBit = 0x8000;

    ScopedFlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZeroBit); }
    ~ScopedFlushToZero() { _mm_setcsr(saved_); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

    static std::uint32_t control_word() { return _mm_getcsr(); }

private:
    std::uint32_t saved_;
};

} // namespace platform
