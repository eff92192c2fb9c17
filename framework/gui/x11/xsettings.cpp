/*
 * Finds one integer by name in a packed list of typed settings, reading the bytes in place.
 * Entries vary in length, so the function walks them in order and steps over those that do not
 * match. Reader keeps the position and the byte order, which comes from the first byte. Its reads
 * and skips do not test bounds themselves: the function checks the remaining size before each
 * group of fields.
 */
#include "framework/gui/x11/xsettings.h"

namespace qor::x11 {

namespace {

enum SettingType : std::uint8_t { Integer = 0, String = 1, Colour = 2 };

// Rounds up to a multiple of 4: 4 stays 4, 5 becomes 8.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the property's fields in the byte order it declares; every read
// checks the length first.
class Reader {
public:
    Reader(std::span<const std::uint8_t> data, bool big_endian) : data_(data), big_endian_(big_endian) {}
    // pos_ must not pass the end, or this unsigned subtraction would wrap and accept almost any
    // length.
    bool has(std::size_t n) const { return data_.size() - pos_ >= n; }
    std::uint32_t u(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t b = data_[pos_ + static_cast<std::size_t>(i)];
            // The bytes 01 90 read big-endian and 90 01 read little-endian both give 400.
            v |= big_endian_ ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        pos_ += static_cast<std::size_t>(bytes);
        return v;
    }
    std::string_view text(std::size_t n) const {
        return {reinterpret_cast<const char*>(data_.data() + pos_), n};
    }
    void skip(std::size_t n) { pos_ += n; }

private:
    std::span<const std::uint8_t> data_;
    bool big_endian_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name) {
    if (data.size() < 12) return std::nullopt;
    Reader r(data, data[0] != 0);
    r.skip(4);   // byte order and padding
    r.u(4);      // serial
    const std::uint32_t count = r.u(4);
    // An inflated count does no harm: the walk ends at a failed has() once the data runs out.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!r.has(4)) return std::nullopt;
        const std::uint8_t type = static_cast<std::uint8_t>(r.u(1));
        r.skip(1);
        const std::size_t name_length = r.u(2);
        if (!r.has(padded(name_length) + 4)) return std::nullopt;
        const std::string_view setting = r.text(name_length);
        r.skip(padded(name_length) + 4);   // the name and the last-change serial
        switch (type) {
        case Integer:
            if (!r.has(4)) return std::nullopt;
            // Only an Integer can match; a String or Colour of the same name is stepped over.
            if (setting == name) return static_cast<std::int32_t>(r.u(4));
            r.skip(4);
            break;
        case String: {
            if (!r.has(4)) return std::nullopt;
            const std::size_t length = r.u(4);
            if (!r.has(padded(length))) return std::nullopt;
            r.skip(padded(length));
            break;
        }
        case Colour:
            if (!r.has(8)) return std::nullopt;
            r.skip(8);
            break;
        default:
            return std::nullopt;   // unknown types have unknown sizes
        }
    }
    return std::nullopt;
}

} // namespace qor::x11
