#include "text/utf8_decoder.h"

namespace brisk::text {

namespace {

// The smallest code point each sequence length may carry; anything below is
// an overlong form, which would let one character hide behind another.
constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};

} // namespace

char32_t Utf8Decoder::next() {
    while (cursor_ != end_) {
        const std::uint8_t b = *cursor_++;
        if (expected_ > 0) {
            if (b < 0x80 || b > 0xBF) throw DecodeError();
            value_ = (value_ << 6) | (b & 0x3F);
            if (--expected_ > 0) continue;
            if (value_ < kSmallest[length_ - 1] || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF))
                throw DecodeError();
            return value_;
        }
        if (b < 0x80) return b;
        // C0 and C1 could only start overlong forms; F5 and above code points past U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            value_ = b & 0x1F;
            expected_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            value_ = b & 0x0F;
            expected_ = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            value_ = b & 0x07;
            expected_ = 3;
        } else {
            throw DecodeError();
        }
        length_ = expected_ + 1;
    }
    if (expected_ > 0) throw DecodeError();   // the text ends inside a character
    return 0;
}

bool is_utf8(std::string_view text) {
    try {
        Utf8Decoder decoder(text);
        while (decoder.next() != 0) {
        }
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

} // namespace brisk::text
