#pragma once

// UTF-8 and UTF-16 for the Windows calls: every path and name the program
// holds is UTF-8; Windows takes and gives UTF-16.

#include <string>
#include <string_view>

namespace platform::win32 {

// Both directions are strict: text that does not convert gives an empty
// result and sets ok to false (when given).
std::wstring widen(std::string_view utf8, bool* ok = nullptr);
std::string narrow(std::wstring_view utf16, bool* ok = nullptr);

} // namespace platform::win32
