#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qor {

// Writes x with `precision` decimals, rounding half up, into out (NUL
// terminated, truncated to fit). Magnitudes of 1000000 and above, infinity
// and not-a-number print "?". A set sign bit prints "-", so -0.04 with one
// decimal gives "-0.0". Returns the length written.
std::size_t format_fixed(char* out, std::size_t capacity, float x, int precision);

// Parses a decimal number at the start of text (after white space), with an
// optional sign and fraction; anything after the number, such as a unit, is
// ignored. No digits at all gives no number.
std::optional<float> parse_number(std::string_view text);

} // namespace qor
