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

    // The next code point; 0 at the end of the input (or at a NUL byte, or
    // when the input ends inside a sequence). Throws DecodeError for a byte
    // that cannot stand where it stands.
    char32_t next();

private:
    const std::uint8_t* cursor_;
    const std::uint8_t* end_;
    int expected_ = 0;
    char32_t value_ = 0;
};

} // namespace brisk::text
