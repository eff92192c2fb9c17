#include "framework/params/parameter.h"

#include "framework/params/number_text.h"

#include <cmath>
#include <ostream>

namespace qor {

void Parameter::format(std::ostream& out, float display) const {
    char text[32];
    const std::size_t n = format_fixed(text, sizeof text, display, precision);
    out.write(text, static_cast<std::streamsize>(n));
}

void Parameter::set_normalized(float n) {
    n = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
    set(min + n * (max - min));
}

void Parameter::set_display(float d) {
    const float internal = from_display(d);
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

bool Parameter::value_from_text(const char* text, std::size_t length, float& internal) const {
    const auto number = parse_number(std::string_view(text, length));
    if (!number) return false;
    internal = from_display(*number);
    return true;
}

ParameterLog::ParameterLog(std::uint32_t id, const char* name, const char* unit, float display_min,
                           float display_max, float display_default, std::int32_t precision)
    : Parameter(id, name, unit, std::log2(display_min), std::log2(display_max),
                std::log2(display_default), precision) {}

float ParameterLog::to_display(float x) const { return std::exp2(x); }
float ParameterLog::from_display(float x) const { return std::log2(x); }

} // namespace qor

ParameterCubic::ParameterCubic(std::uint32_t id, const char* name, const char* unit,
                               float display_min, float display_max, float display_default,
                               std::int32_t precision)
    : Parameter(id, name, unit, std::cbrt(display_min), std::cbrt(display_max),
                std::cbrt(display_default), precision) {}

float ParameterCubic::from_display(float x) const { return std::cbrt(x); }
