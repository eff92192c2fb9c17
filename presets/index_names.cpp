/*
 * Decides which folder and preset names are acceptable and turns arbitrary bytes into text that
 * fits on one line. The is_index checks cover structure only; the new_..._problem functions add
 * UTF-8, control character and length rules on top and return the first problem as text, empty
 * when there is none. Escaping accepts names that break all these rules.
 */
#include "presets/index_names.h"

#include <cstdint>
#include <cstdio>

#include "presets/preset_scan.h"
#include "text/utf8_decoder.h"

namespace Morvane {

namespace {

// Bytes of the valid UTF-8 character starting at text[i]; 0 when none does.
std::size_t character_length(std::string_view text, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // Only a guess from the lead byte: a stray continuation byte such as 0x80 also gets 2, and the
    // decoder has to refuse it.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A character cut off by the end of the text, such as a final lone C3, must not reach the
    // decoder as a shorter slice.
    if (i + length > text.size()) return 0;
    try {
        brisk::text::Utf8Decoder decoder(text.substr(i, length));
        decoder.next();
        return length;
    } catch (const brisk::text::DecodeError&) {
        return 0;
    }
}

std::string hex_escape(const char* form, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

} // namespace

bool is_index_folder(std::string_view folder) {
    if (folder == "/") return true;
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folder.find('/', start);
        const std::string_view element = folder.substr(start, end == std::string_view::npos ? end : end - start);
        // "Bass/Dark" passes as "Bass" and "Dark"; "/Bass", "Bass/" and "Bass//Dark" each yield an
        // empty element and fail.
        if (element.empty() || element == "." || element == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool is_index_preset_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x20 || b == 0x7F) return true;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (b == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F &&
            static_cast<std::uint8_t>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

std::string new_folder_problem(std::string_view folder) {
    // A NUL stops the UTF-8 check early; it is refused as a control character.
    if (!brisk::text::is_utf8(folder) || has_control_character(folder))
        return "a folder name must be UTF-8 text without control characters (such as tab or line feed)";
    if (folder.size() > kMaxFolderNameBytes) return "a folder name must be at most 255 bytes long";
    if (!is_index_folder(folder)) return "a folder name must not hold empty, \".\" or \"..\" elements";
    return {};
}

std::string new_preset_name_problem(std::string_view name) {
    if (!brisk::text::is_utf8(name) || has_control_character(name))
        return "a preset name must be UTF-8 text without control characters (such as tab or line feed)";
    // Counts bytes, not characters: "é" uses two.
    if (name.size() > kMaxPresetNameBytes) return "a preset name must be at most 63 bytes long";
    if (!is_index_preset_name(name)) return "a preset name must not be empty or hold \"/\"";
    return {};
}

std::string escaped_for_line(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        // Doubling the backslash keeps the output unambiguous: a tab becomes \t, while a typed
        // backslash and t become \\t.
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            out += hex_escape("\\x%02x", b);
        } else if (b >= 0x80) {
            const std::size_t length = character_length(name, i);
            if (length == 0) {
                // Just this byte is consumed, so the next one is judged afresh: C3 41 gives \xc3
                // and then A.
                out += hex_escape("\\x%02x", b);
            } else if (b == 0xC2 && static_cast<std::uint8_t>(name[i + 1]) <= 0x9F) {
                out += hex_escape("\\u%04x", static_cast<std::uint8_t>(name[i + 1]));
                i += length;
                continue;
            } else {
                out.append(name.substr(i, length));
                i += length;
                continue;
            }
        } else {
            out += static_cast<char>(b);
        }
        ++i;
    }
    return out;
}

} // namespace Morvane
