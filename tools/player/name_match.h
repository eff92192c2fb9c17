#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace morvane_tool {

// Whether a device's or port's name contains what the user typed, in any case.
inline bool name_contains(const std::string& name, const std::string& typed) {
    return std::search(name.begin(), name.end(), typed.begin(), typed.end(), [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           }) != name.end();
}

} // namespace morvane_tool
