#pragma once

#include <array>
#include <string_view>

namespace Morvane {

// Room for a number with one decimal.
using DecimalText = std::array<char, 16>;

// x with one decimal, halves rounded up in magnitude: 12.34 gives "12.3",
// 0.05 "0.1". The sign follows the sign bit, so -0.0 and small negatives
// that round to zero keep their "-". Magnitudes of a million or more (and
// values that are not numbers) give "?".
std::string_view format_one_decimal(float x, DecimalText& room);

} // namespace Morvane
