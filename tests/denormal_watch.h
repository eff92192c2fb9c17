#pragma once

#include <xmmintrin.h>

// Flush-to-zero and denormals-are-zero off, as on a host that leaves them
// off. The processor's sticky denormal-operand flag then tells whether any
// arithmetic met a denormal, inside feedback paths included.
class DenormalWatch {
public:
    DenormalWatch() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~(kFlushToZero | kDenormalsAreZero | kDenormalSeen)); }
    ~DenormalWatch() { _mm_setcsr(saved_); }
    bool seen() const { return (_mm_getcsr() & kDenormalSeen) != 0; }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    static constexpr unsigned kDenormalSeen = 0x0002;
    unsigned saved_;
};
