/*
 * Converts parameter values between the internal scale, on which they are set, and the display
 * scale, which is printed and parsed. Typed text becomes a display number first and then goes
 * through from_display. ParameterLog works internally in base-two logarithms and ParameterCubic in
 * cube roots. Each uses one inverse for its bounds, its default and later input, so equal display
 * values give the identical float.
 */
#include "framework/params/parameter.h"

#include "framework/params/number_text.h"

#include <cmath>
#include <ostream>

namespace qor {

namespace {

// The internal value whose display value lies nearest to `display`, searched
// a few steps around the inverse's result: the inverse alone can land one
// step off, and a state saved from it would then load into another value
// each time it is saved and loaded again.
template <class ToDisplay> float nearest_internal(float guess, float display, ToDisplay to_display) {
    // The logarithm of zero is minus infinity and that of a negative number is NaN; neither has
    // neighbours worth searching.
    if (!std::isfinite(guess) || !std::isfinite(display)) return guess;
    float best = guess;
    float best_error = std::fabs(to_display(guess) - display);
    float down = guess, up = guess;
    // down and up move outwards from the guess, so the floats one and two steps away on each side
    // are tried.
    for (int step = 0; step < 2; ++step) {
        down = std::nextafter(down, -INFINITY);
        up = std::nextafter(up, INFINITY);
        for (float candidate : {down, up}) {
            const float error = std::fabs(to_display(candidate) - display);
            // Strictly less, so on a tie the guess or the earlier candidate stays.
            if (error < best_error) {
                best = candidate;
                best_error = error;
            }
        }
    }
    return best;
}

float log_of(float display) {
    return nearest_internal(std::log2(display), display, [](float x) { return std::exp2(x); });
}
float cube_root_of(float display) {
    return nearest_internal(std::cbrt(display), display, [](float x) { return x * x * x; });
}

} // namespace

void Parameter::format(std::ostream& out, float display) const {
    char text[32];
    const std::size_t n = format_fixed(text, sizeof text, display, precision);
    out.write(text, static_cast<std::streamsize>(n));
}

void Parameter::set_normalized(float n) {
    // Positions are spread evenly over the internal range: with min 0 and max 4, 0.5 asks for 2,
    // which ParameterLog displays as 4.
    n = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
    set(min + n * (max - min));
}

void Parameter::set_display(float d) {
    const float internal = from_display(d);
    // A negative number entered for a ParameterLog gives NaN and leaves the value as it was.
    if (!std::isnan(internal)) set(internal);
}

std::string Parameter::text(float display, bool with_unit) const {
    char number[32];
    const std::size_t n = format_fixed(number, sizeof number, display, precision);
    std::string result(number, n);
    if (with_unit) {
        result += ' ';
        result += unit;
    }
    return result;
}

// internal is written only on success, and is not limited to min and max here.
bool Parameter::value_from_text(const char* text, std::size_t length, float& internal) const {
    const auto number = parse_number(std::string_view(text, length));
    if (!number) return false;
    internal = from_display(*number);
    return true;
}

// The bounds are converted by a free function because the base must be built before from_display
// can be called on this object.
ParameterLog::ParameterLog(std::uint32_t id, const char* name, const char* unit, float display_min,
                           float display_max, float display_default, std::int32_t precision)
    : Parameter(id, name, unit, log_of(display_min), log_of(display_max), log_of(display_default), precision) {}

// Must stay the mapping that log_of searches with, or the search would minimise the wrong error.
float ParameterLog::to_display(float x) const { return std::exp2(x); }
float ParameterLog::from_display(float x) const { return log_of(x); }

} // namespace qor

ParameterCubic::ParameterCubic(std::uint32_t id, const char* name, const char* unit,
                               float display_min, float display_max, float display_default,
                               std::int32_t precision)
    : Parameter(id, name, unit, qor::cube_root_of(display_min), qor::cube_root_of(display_max),
                qor::cube_root_of(display_default), precision) {}

// Unlike the logarithm, the cube root accepts negative display values: -8 gives -2.
float ParameterCubic::from_display(float x) const { return qor::cube_root_of(x); }
