#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace brisk::text {

// Text that is not valid UTF-8.
class DecodeError : public std::runtime_error {
public:
    DecodeError() : std::runtime_error("Illegal text encoding") {}
};

// Decodes UTF-8 one code point at a time.
class Utf8Decoder {
public:
    explicit Utf8Decoder(std::string_view text)
        : cursor_(reinterpret_cast<const std::uint8_t*>(text.data())), end_(cursor_ + text.size()) {}

    // The next code point; 0 at the end of the input (or at a NUL byte).
    // Throws DecodeError for anything that is not UTF-8: a byte that cannot
    // stand where it stands, a character cut off by the end of the input, an
    // overlong form, a surrogate or a code point above U+10FFFF.
    char32_t next();

private:
    const std::uint8_t* cursor_;
    const std::uint8_t* end_;
    int expected_ = 0;   // continuation bytes still to come
    int length_ = 0;     // bytes of the current sequence
    char32_t value_ = 0;
};

// Whether text decodes without error, up to its end or its first NUL byte
// (where the decoder stops).
bool is_utf8(std::string_view text);

} // namespace brisk::text
