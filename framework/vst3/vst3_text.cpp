/*
 * Converts between UTF-8 strings and UTF-16 in Steinberg's char16 units. Widening fills the
 * caller's fixed buffer and cuts what does not fit; narrowing returns a string that grows as
 * needed. Neither tells the caller that text was cut or replaced.
 */
#include "framework/vst3/vst3_text.h"

#include "text/utf8_decoder.h"

namespace qor::vst3 {

void widen(std::string_view utf8, Steinberg::char16* out, std::size_t capacity, std::size_t max_chars) {
    // Zero capacity must leave here, since capacity - 1 below would wrap to a huge limit.
    if (!out || capacity == 0) return;
    const std::size_t limit = max_chars < capacity - 1 ? max_chars : capacity - 1;
    std::size_t n = 0;
    try {
        brisk::text::Utf8Decoder decoder(utf8);
        for (char32_t c = decoder.next(); c != 0; c = decoder.next()) {
            if (c < 0x10000) {
                if (n + 1 > limit) break;
                out[n++] = static_cast<Steinberg::char16>(c);
            } else {
                // Both halves must fit or neither is written: U+1F600 leaves 0xF600 after the
                // subtraction, giving 0xD83D and 0xDE00.
                if (n + 2 > limit) break;
                c -= 0x10000;
                out[n++] = static_cast<Steinberg::char16>(0xD800 + (c >> 10));
                out[n++] = static_cast<Steinberg::char16>(0xDC00 + (c & 0x3FF));
            }
        }
    } catch (const brisk::text::DecodeError&) {
        // Keep what was valid.
    }
    // Also reached after a cut or a decode error; n is at most capacity - 1, so the NUL fits.
    out[n] = 0;
}

std::string narrow(const Steinberg::char16* text, std::size_t max_units) {
    std::string out;
    if (!text) return out;
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
        const char32_t unit = static_cast<char16_t>(text[i]);
        // A high surrogate in the last allowed unit counts as unpaired, as text[i + 1] may lie
        // outside the buffer.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < max_units) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only this unit is replaced; the one after it is still converted on its own.
        put(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

} // namespace qor::vst3
