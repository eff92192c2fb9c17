/*
 * Converts floats to decimal text and back without streams or the locale, so the decimal point is
 * '.' everywhere. format_fixed scales the value to an integer, collects its digits backwards and
 * copies out what fits. parse_number reads forwards and stops at the first character that cannot
 * continue the number; it knows no exponents, so "1e3" gives 1.
 */
#include "framework/params/number_text.h"

#include <cmath>
#include <cstdint>

namespace qor {

namespace {

constexpr float kPowersOfTen[] = {1.0f,       10.0f,       100.0f,       1000.0f,
                                  10000.0f,   100000.0f,   1000000.0f,   10000000.0f,
                                  100000000.0f, 1000000000.0f};
constexpr int kMaxPrecision = 9;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::size_t format_fixed(char* out, std::size_t capacity, float x, int precision) {
    if (capacity == 0) return 0;
    char text[32];
    std::size_t n = 0;
    if (std::signbit(x)) {
        text[n++] = '-';
        x = -x;
    }
    // The negated test also catches not-a-number, for which every ordering comparison is false.
    // The limit keeps the scaled value near 1e15 at most, which fits 64 bits and both local
    // buffers.
    if (!(x < 1000000.0f)) {
        text[n++] = '?';
    } else {
        const int p = precision < 0 ? 0 : (precision > kMaxPrecision ? kMaxPrecision : precision);
        // The sign is already off, so halves round away from zero: -0.25 with one decimal becomes
        // 2.5 + 0.5 = 3 and prints "-0.3".
        auto scaled = static_cast<std::uint64_t>(x * kPowersOfTen[p] + 0.5f);
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + scaled % 10);
            scaled /= 10;
        } while (scaled != 0);
        while (count < p + 1) digits[count++] = '0';   // at least one digit before the point
        // The digits lie lowest first: 0.05 with two decimals scales to 5, is padded to 5, 0, 0
        // and comes out as "0.05".
        for (int i = count - 1; i >= 0; --i) {
            text[n++] = digits[i];
            if (i == p && p > 0) text[n++] = '.';
        }
    }
    const std::size_t length = n < capacity ? n : capacity - 1;
    for (std::size_t i = 0; i < length; ++i) out[i] = text[i];
    out[length] = '\0';
    return length;
}

std::optional<float> parse_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    if (i == text.size()) return std::nullopt;

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    float value = 0.0f;
    bool any_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        value = value * 10.0f + static_cast<float>(text[i] - '0');
        any_digit = true;
        ++i;
    }
    // A point counts only with a digit after it: "5." gives 5, ".5" gives 0.5 and "." alone gives
    // nothing.
    if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        ++i;
        float weight = 0.1f;
        while (i < text.size() && is_digit(text[i])) {
            value += weight * static_cast<float>(text[i] - '0');
            weight *= 0.1f;
            any_digit = true;
            ++i;
        }
    }
    if (!any_digit) return std::nullopt;
    return negative ? -value : value;
}

} // namespace qor
