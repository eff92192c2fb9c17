/*
 * Decodes UTF-8 byte by byte: a lead byte sets how many continuation bytes follow, and each of
 * those adds six bits to value_.
 */
#include "presets/brisk/utf8_decoder.h"

namespace brisk::text {

char32_t Utf8Decoder::next() {
    while (cursor_ != end_) {
        const std::uint8_t b = *cursor_++;
        if (expected_ > 0) {
            if (b < 0x80 || b > 0xBF) throw DecodeError();
            // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
            value_ = (value_ << 6) | (b & 0x3F);
            if (--expected_ == 0) return value_;
            continue;
        }
        if (b < 0x80) return b;
        if ((b & 0xE0) == 0xC0) {
            value_ = b & 0x1F;
            expected_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            value_ = b & 0x0F;
            expected_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            value_ = b & 0x07;
            expected_ = 3;
        } else {
            throw DecodeError();
        }
    }
    return 0;
}

} // namespace brisk::text
