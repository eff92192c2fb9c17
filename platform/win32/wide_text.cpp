/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call checks and measures the input,
 * the second fills a string of just that size. Empty input is a success with an empty result, so
 * only ok tells it from text that failed to convert.
 */
#include "platform/win32/wide_text.h"

#include <climits>
#include <windows.h>

namespace platform::win32 {

std::wstring widen(std::string_view utf8, bool* ok) {
    if (ok) *ok = true;
    // The system call rejects a length of 0, so empty text is answered here with ok still true.
    if (utf8.empty()) return {};
    if (utf8.size() > INT_MAX) {
        if (ok) *ok = false;
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With an explicit size no closing zero is counted: a two-byte letter such as "é" gives 1
    // unit.
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (units <= 0) {
        if (ok) *ok = false;
        return {};
    }
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data(), units);
    return text;
}

std::string narrow(std::wstring_view utf16, bool* ok) {
    if (ok) *ok = true;
    if (utf16.empty()) return {};
    if (utf16.size() > INT_MAX) {
        if (ok) *ok = false;
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    // WC_ERR_INVALID_CHARS makes a lone surrogate fail with 0 instead of turning into a
    // replacement character.
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        if (ok) *ok = false;
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace platform::win32
