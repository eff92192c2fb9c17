#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qor::x11 {

// The integer setting called name in an XSETTINGS property (the desktop's
// shared settings, such as "Net/DoubleClickTime"), or nothing when the data
// holds no such integer or is malformed.
std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name);

} // namespace qor::x11
