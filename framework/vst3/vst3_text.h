#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <pluginterfaces/base/ftypes.h>

namespace qor::vst3 {

// Writes UTF-8 text as UTF-16 into out (capacity code units, NUL included):
// at most max_chars code units, never half a surrogate pair; stops at the
// first byte that is not valid UTF-8.
void widen(std::string_view utf8, Steinberg::char16* out, std::size_t capacity, std::size_t max_chars);
inline void widen(std::string_view utf8, Steinberg::char16* out, std::size_t capacity) {
    widen(utf8, out, capacity, capacity - 1);
}

// UTF-16 text (up to a NUL or max_units code units) as UTF-8. An unpaired
// surrogate becomes U+FFFD.
std::string narrow(const Steinberg::char16* text, std::size_t max_units);

} // namespace qor::vst3
