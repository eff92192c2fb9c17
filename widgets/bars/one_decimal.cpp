/*
 * Formats by rounding to whole tenths in integer form, then writing the quotient and remainder by
 * ten.
 */
#include "widgets/bars/one_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Morvane {

std::string_view format_one_decimal(float x, DecimalText& room) {
    const double magnitude = std::fabs(static_cast<double>(x));
    // Negated so that NaN, which fails every ordering comparison, also ends here.
    if (!(magnitude < 1e6)) {
        room[0] = '?';
        return {room.data(), 1};
    }
    char* out = room.data();
    char* const end = room.data() + room.size();
    if (std::signbit(x)) *out++ = '-';
    // Rounding before the split carries properly: 2.96 becomes 30 tenths, "3.0".
    const auto tenths = static_cast<std::int64_t>(std::floor(magnitude * 10.0 + 0.5));
    out = std::to_chars(out, end, tenths / 10).ptr;
    *out++ = '.';
    *out++ = static_cast<char>('0' + tenths % 10);
    return {room.data(), static_cast<std::size_t>(out - room.data())};
}

} // namespace Morvane
