/*
 * Provides a four-lane float vector with arithmetic, comparisons, bit operations and a few lane
 * shuffles. Two implementations offer the same operations, one on SSE2 registers and one on a
 * plain array, and the preprocessor picks one; a change to either interface must be made in both.
 * Comparisons yield bit masks rather than booleans, and select, any and the bitwise operators
 * consume them, so branches become lane-wise choices. The helpers at the end are built on these
 * operations and serve both versions.
 */
#pragma once

// Four floats processed at once: one lane per voice (or unison layer).
// SSE2 on x86-64; a plain array elsewhere, so the engine builds on any target.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
// Left undefined on other targets, where the #if below reads it as 0 and picks the array version.
#define MORVANE_VEC4_SSE2 1
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace Morvane {

#if MORVANE_VEC4_SSE2

// The register version. Default construction gives zeros rather than an indeterminate register.
struct F4 {
    __m128 v;

    F4() : v(_mm_setzero_ps()) {}
    F4(float x) : v(_mm_set1_ps(x)) {}   // broadcast, deliberately implicit
    explicit F4(__m128 x) : v(x) {}
    F4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

    // Unaligned access, so p may point at any float with three more after it.
    static F4 load(const float* p) { return F4(_mm_loadu_ps(p)); }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    // Two floats (one stereo frame) into lanes 0 and 1, the others zero; and back.
    static F4 load2(const float* p) { return F4(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p))); }
    // Writes two floats only, so it can be used on the last stereo frame of a buffer.
    void store2(float* p) const { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    // Goes through memory, so it is better kept out of inner loops. The lane must be 0 to 3 and is
    // not checked.
    float operator[](int lane) const {
        alignas(16) float t[4];
        _mm_store_ps(t, v);
        return t[lane];
    }
    void set_lane(int lane, float x) {
        alignas(16) float t[4];
        _mm_store_ps(t, v);
        t[lane] = x;
        v = _mm_load_ps(t);
    }

    friend F4 operator+(F4 a, F4 b) { return F4(_mm_add_ps(a.v, b.v)); }
    friend F4 operator-(F4 a, F4 b) { return F4(_mm_sub_ps(a.v, b.v)); }
    friend F4 operator*(F4 a, F4 b) { return F4(_mm_mul_ps(a.v, b.v)); }
    friend F4 operator/(F4 a, F4 b) { return F4(_mm_div_ps(a.v, b.v)); }
    // Flips the sign bit, so 0 becomes -0, which 0 - a would not give.
    friend F4 operator-(F4 a) { return F4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
    F4& operator+=(F4 b) { v = _mm_add_ps(v, b.v); return *this; }
    F4& operator-=(F4 b) { v = _mm_sub_ps(v, b.v); return *this; }
    F4& operator*=(F4 b) { v = _mm_mul_ps(v, b.v); return *this; }

    // Comparisons give all-ones lanes where true.
    friend F4 operator<(F4 a, F4 b) { return F4(_mm_cmplt_ps(a.v, b.v)); }
    friend F4 operator>(F4 a, F4 b) { return F4(_mm_cmpgt_ps(a.v, b.v)); }
    friend F4 operator<=(F4 a, F4 b) { return F4(_mm_cmple_ps(a.v, b.v)); }
    friend F4 operator>=(F4 a, F4 b) { return F4(_mm_cmpge_ps(a.v, b.v)); }
    // A lane holding NaN compares as true here but as false in the other comparisons, so a != a
    // finds NaN lanes.
    friend F4 operator!=(F4 a, F4 b) { return F4(_mm_cmpneq_ps(a.v, b.v)); }
    // Works on raw bits: a mask combined with a value keeps the value where the mask is set and
    // gives zero elsewhere.
    friend F4 operator&(F4 a, F4 b) { return F4(_mm_and_ps(a.v, b.v)); }
    friend F4 operator|(F4 a, F4 b) { return F4(_mm_or_ps(a.v, b.v)); }
    friend F4 operator^(F4 a, F4 b) { return F4(_mm_xor_ps(a.v, b.v)); }
};

inline F4 min(F4 a, F4 b) { return F4(_mm_min_ps(a.v, b.v)); }
inline F4 max(F4 a, F4 b) { return F4(_mm_max_ps(a.v, b.v)); }
// Clears the sign bit and leaves the others alone.
inline F4 abs(F4 a) { return F4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline F4 sqrt(F4 a) { return F4(_mm_sqrt_ps(a.v)); }
// mask ? a : b, lane by lane.
inline F4 select(F4 mask, F4 a, F4 b) {
    // The choice is made bit by bit, so each mask lane must be all ones or all zeros, as the
    // comparisons produce. Both a and b are already evaluated, whichever is chosen.
    return F4(_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v)));
}
// Expects a comparison mask, as it looks only at the sign bit of each lane.
inline bool any(F4 mask) { return _mm_movemask_ps(mask.v) != 0; }
// Toward zero; valid for |x| < 2^31.
inline F4 trunc(F4 a) { return F4(_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))); }
// Lanes truncated to integers, for table indices.
inline void to_int(F4 a, std::int32_t out[4]) {
    // An unaligned store, so out needs no special alignment.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}
// 2^n for integer-valued lanes in -126..127.
inline F4 exp2_int(F4 n) {
    // Builds the float from its exponent field: 127 is the bias and the field starts at bit 23.
    // For n = 3 the field is 130, which reads as 8.0. Outside the stated range the field would
    // reach 0 or 255, or spill into the sign bit.
    const __m128i e = _mm_add_epi32(_mm_cvttps_epi32(n.v), _mm_set1_epi32(127));
    return F4(_mm_castsi128_ps(_mm_slli_epi32(e, 23)));
}
// Lanes 2 and 3 moved down: (a2, a3, a2, a3).
inline F4 high_pair(F4 a) { return F4(_mm_movehl_ps(a.v, a.v)); }
// (a0, a1, b0, b1).
inline F4 low_pair_with_high(F4 a, F4 b) { return F4(_mm_movelh_ps(a.v, b.v)); }
// Lanes 2 and 3 stored as two floats.
inline void store_high_pair(F4 a, float* p) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), a.v); }
inline float horizontal_sum(F4 a) {
    // Adds the upper pair to the lower pair, then the two remaining lanes: (1, 2, 3, 4) gives 4
    // and 6, then 10.
    __m128 s = _mm_add_ps(a.v, _mm_movehl_ps(a.v, a.v));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}
// The lane sums of four vectors at once: (Σa, Σb, Σc, Σd).
inline F4 horizontal_sums(F4 a, F4 b, F4 c, F4 d) {
    // The macro overwrites its arguments, which here are by-value copies. After it each vector
    // holds one lane of all four inputs, so three additions give the four sums.
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
    return F4(_mm_add_ps(_mm_add_ps(a.v, b.v), _mm_add_ps(c.v, d.v)));
}

#else

// The array version, with the same lane order and mask convention, so code using the shared
// operations compiles against either.
struct F4 {
    float v[4];

    F4() : v{0, 0, 0, 0} {}
    F4(float x) : v{x, x, x, x} {}
    F4(float a, float b, float c, float d) : v{a, b, c, d} {}

    static F4 load(const float* p) { return F4(p[0], p[1], p[2], p[3]); }
    void store(float* p) const { std::memcpy(p, v, sizeof v); }
    static F4 load2(const float* p) { return F4(p[0], p[1], 0.0f, 0.0f); }
    void store2(float* p) const { std::memcpy(p, v, 2 * sizeof(float)); }
    float operator[](int lane) const { return v[lane]; }
    void set_lane(int lane, float x) { v[lane] = x; }

    // Applies a two-argument operation to matching lanes; the arithmetic, comparison and bitwise
    // operators below are built on it.
    template <class Op> static F4 map(F4 a, F4 b, Op op) {
        return F4(op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3]));
    }
    // Gives the same all-ones or all-zeros lane as the register version. All ones reads as NaN
    // when taken as a float, so a mask must be handled through its bits and not compared
    // numerically.
    static float mask(bool b) {
        const std::uint32_t bits = b ? 0xFFFFFFFFu : 0u;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // memcpy reinterprets the bits without breaking the aliasing rules that a pointer cast would.
    static std::uint32_t bits(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    static float from_bits(std::uint32_t b) {
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }

    friend F4 operator+(F4 a, F4 b) { return map(a, b, [](float x, float y) { return x + y; }); }
    friend F4 operator-(F4 a, F4 b) { return map(a, b, [](float x, float y) { return x - y; }); }
    friend F4 operator*(F4 a, F4 b) { return map(a, b, [](float x, float y) { return x * y; }); }
    friend F4 operator/(F4 a, F4 b) { return map(a, b, [](float x, float y) { return x / y; }); }
    friend F4 operator-(F4 a) { return F4(-a.v[0], -a.v[1], -a.v[2], -a.v[3]); }
    F4& operator+=(F4 b) { return *this = *this + b; }
    F4& operator-=(F4 b) { return *this = *this - b; }
    F4& operator*=(F4 b) { return *this = *this * b; }

    friend F4 operator<(F4 a, F4 b) { return map(a, b, [](float x, float y) { return mask(x < y); }); }
    friend F4 operator>(F4 a, F4 b) { return map(a, b, [](float x, float y) { return mask(x > y); }); }
    friend F4 operator<=(F4 a, F4 b) { return map(a, b, [](float x, float y) { return mask(x <= y); }); }
    friend F4 operator>=(F4 a, F4 b) { return map(a, b, [](float x, float y) { return mask(x >= y); }); }
    friend F4 operator!=(F4 a, F4 b) { return map(a, b, [](float x, float y) { return mask(x != y); }); }
    // The lanes are converted to integers for the operation because C++ has no bitwise operators
    // on floats.
    friend F4 operator&(F4 a, F4 b) {
        return map(a, b, [](float x, float y) { return from_bits(bits(x) & bits(y)); });
    }
    friend F4 operator|(F4 a, F4 b) {
        return map(a, b, [](float x, float y) { return from_bits(bits(x) | bits(y)); });
    }
    friend F4 operator^(F4 a, F4 b) {
        return map(a, b, [](float x, float y) { return from_bits(bits(x) ^ bits(y)); });
    }
};

inline F4 min(F4 a, F4 b) { return F4::map(a, b, [](float x, float y) { return y < x ? y : x; }); }
inline F4 max(F4 a, F4 b) { return F4::map(a, b, [](float x, float y) { return y > x ? y : x; }); }
inline F4 abs(F4 a) { return F4(std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])); }
inline F4 sqrt(F4 a) { return F4(std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])); }
inline F4 select(F4 mask, F4 a, F4 b) {
    F4 r;
    for (int i = 0; i < 4; ++i) {
        // With m all ones the first term passes a through, and with m zero the second passes b.
        const std::uint32_t m = F4::bits(mask.v[i]);
        r.v[i] = F4::from_bits((m & F4::bits(a.v[i])) | (~m & F4::bits(b.v[i])));
    }
    return r;
}
inline bool any(F4 mask) {
    return (F4::bits(mask.v[0]) | F4::bits(mask.v[1]) | F4::bits(mask.v[2]) | F4::bits(mask.v[3])) != 0;
}
inline F4 trunc(F4 a) {
    return F4(std::trunc(a.v[0]), std::trunc(a.v[1]), std::trunc(a.v[2]), std::trunc(a.v[3]));
}
inline void to_int(F4 a, std::int32_t out[4]) {
    // The cast truncates toward zero, so -1.7 becomes -1; the value must fit in 32 bits.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::int32_t>(a.v[i]);
}
inline F4 exp2_int(F4 n) {
    F4 r;
    // Puts n + 127 into the exponent bits, so n = -1 gives a field of 126 and the value 0.5.
    for (int i = 0; i < 4; ++i)
        r.v[i] = F4::from_bits(static_cast<std::uint32_t>(static_cast<std::int32_t>(n.v[i]) + 127) << 23);
    return r;
}
inline F4 high_pair(F4 a) { return F4(a.v[2], a.v[3], a.v[2], a.v[3]); }
inline F4 low_pair_with_high(F4 a, F4 b) { return F4(a.v[0], a.v[1], b.v[0], b.v[1]); }
inline void store_high_pair(F4 a, float* p) { std::memcpy(p, a.v + 2, 2 * sizeof(float)); }
// Pairs the lanes in the same order as the register version, since the order of float additions
// affects rounding.
inline float horizontal_sum(F4 a) { return (a.v[0] + a.v[2]) + (a.v[1] + a.v[3]); }
inline F4 horizontal_sums(F4 a, F4 b, F4 c, F4 d) {
    return F4(horizontal_sum(a), horizontal_sum(b), horizontal_sum(c), horizontal_sum(d));
}

#endif

// The upper bound is applied last, so hi wins if lo is greater than hi.
inline F4 clamp(F4 x, F4 lo, F4 hi) { return min(max(x, lo), hi); }
// Rounds toward minus infinity for |x| < 256 (as the engine's exponent needs).
inline F4 floor_small(F4 x) { return trunc(x + F4(256.0f)) - F4(256.0f); }
// Fractional part, truncating toward zero: x - trunc(x).
inline F4 frac_trunc(F4 x) { return x - trunc(x); }

// A vector kept in memory between two loops, left uninitialised (an F4
// starts at zero, which costs a fill for large arrays of them).
struct alignas(16) F4Slot {
    // Holds indeterminate values until the first assignment, so a loop must write a slot before
    // another reads it.
    float lanes[4];
    F4Slot& operator=(F4 x) {
        x.store(lanes);
        return *this;
    }
    // Lets a slot stand in for an F4 argument. The F4 operators are friends found through an F4
    // operand, so an expression with two slots needs one of them converted first.
    operator F4() const { return F4::load(lanes); }
};

} // namespace Morvane
