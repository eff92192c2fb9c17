/*
 * Reads and rewrites the zoom kept in a small text file of "key = value" lines. Both public
 * operations load the whole file through read_preferences, and give up when it reports a problem,
 * before they look at any text. Reading then picks the last zoom line and checks its value;
 * writing rebuilds the text line by line around a new zoom line and replaces the file in one step.
 * The line helpers return views into the loaded text, so that text must outlive them.
 */
#include "core/user_preferences.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "files/create_directories.h"
#include "files/log.h"
#include "files/replace_file.h"
#include "framework/gui/zoom_sources.h"
#include "platform/file.h"
#include "text/path_text.h"

namespace Morvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kZoomKey = "zoom";
// The leading "#" makes value_of skip this line although it holds an equals sign, and the closing
// line feed lets the zoom line follow directly.
constexpr std::string_view kNewFileHeader =
    "# Morvane3's preferences, one \"key = value\" a line; no sound holds them.\n";
// Far beyond what the file holds: a larger one is not ours, and is left alone.
constexpr std::size_t kMostBytes = 64 * 1024;

// Counting the carriage return as blank lets a file with CRLF line ends parse like one with plain
// line feeds.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The lines of a text, without their line feeds.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A last line without a line feed uses up the rest, and a closing line feed adds no empty
        // line: "a\nb" and "a\nb\n" both give two lines.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The value of a "key = value" line with this key; nothing for other
// lines, comments and lines that are not key = value.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') return std::nullopt;
    // Only the first equals sign splits the line, so a later one stays in the value. "zoom ="
    // yields an empty value, not nothing, and zoom_of then refuses it.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || trimmed(text.substr(0, equals)) != key) return std::nullopt;
    return trimmed(text.substr(equals + 1));
}

std::optional<qor::Scale> zoom_of(std::string_view value) {
    // Digits only: this keeps out the minus sign that from_chars would take, and forms such as
    // "125%" or "1.5".
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int percent = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
    // A run of digits too long for an int ends here as an error instead of wrapping round.
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return qor::zoom_from_percent(percent);
}

// The file's text; problem says why it could not be read.
struct Contents {
    bool exists = false;
    std::string text;
    std::string problem;
};

Contents read_preferences(const fs::path& path) {
    std::error_code ec;
    // Only a file known to be absent counts as missing. Any other status failure goes on to the
    // open, so that it ends as a problem and not as an empty file that a write would replace.
    if (fs::status(path, ec).type() == fs::file_type::not_found) return {};
    Contents contents{true, {}, {}};
    try {
        platform::File file(brisk::utf8_of(path), platform::File::Mode::Read);
        char buffer[4096];
        while (const std::size_t n = file.read(buffer, sizeof buffer)) {
            contents.text.append(buffer, n);
            // Checked after each block, so memory stays within one buffer of the limit whatever
            // the file's size.
            if (contents.text.size() > kMostBytes) {
                contents.text.clear();
                contents.problem = "it is larger than " + std::to_string(kMostBytes / 1024) + " KiB";
                break;
            }
        }
    } catch (const platform::FileError& e) {
        // Text read before the failure stays in contents, so callers must test problem before they
        // use text.
        contents.problem = e.what();
    }
    return contents;
}

} // namespace

fs::path preferences_path(const fs::path& folder) { return folder / brisk::path_of_utf8(kPreferencesFileName); }

std::optional<qor::Scale> remembered_zoom(const fs::path& folder) {
    const fs::path path = preferences_path(folder);
    const Contents contents = read_preferences(path);
    if (!contents.problem.empty()) {
        brisk::log_error("Cannot read the preferences " + brisk::quoted(brisk::utf8_of(path)) + ": " +
                         contents.problem + "\n");
        return std::nullopt;
    }
    // Of several zoom lines the last counts, as a rewrite keeps only one.
    std::optional<std::string_view> value;
    std::size_t line_number = 0;
    const std::vector<std::string_view> lines = lines_of(contents.text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const auto v = value_of(lines[i], kZoomKey)) value = v, line_number = i + 1;
    // A missing file has no lines and ends here too, without a message.
    if (!value) return std::nullopt;
    // An invalid last line does not bring back an earlier one: "zoom = 100" followed by "zoom =
    // abc" gives nothing.
    if (const std::optional<qor::Scale> zoom = zoom_of(*value)) return zoom;
    brisk::log_error("Ignoring the zoom on line " + std::to_string(line_number) + " of the preferences " +
                     brisk::quoted(brisk::utf8_of(path)) + ": " + brisk::quoted(*value) +
                     " is not a whole percentage from 1 to 1000; the editor opens at the host's or the "
                     "desktop's zoom until one is chosen in its zoom menu\n");
    return std::nullopt;
}

bool remember_zoom(const fs::path& folder, qor::Scale zoom, std::string* error) {
    const fs::path path = preferences_path(folder);
    auto fail = [&](const std::string& why) {
        if (error) *error = "Cannot remember the zoom in the preferences " + brisk::quoted(brisk::utf8_of(path)) +
                            ": " + why;
        return false;
    };
    const Contents contents = read_preferences(path);
    if (!contents.problem.empty()) return fail("the file cannot be read (" + contents.problem + "), so it stays as it is");

    const std::string zoom_line = std::string(kZoomKey) + " = " + std::to_string(zoom.percent()) + "\n";
    std::string text = contents.exists ? std::string() : std::string(kNewFileHeader);
    bool written = false;
    for (const std::string_view line : lines_of(contents.text)) {
        if (value_of(line, kZoomKey)) {
            if (!written) text += zoom_line;   // in the place of the first, and the others go
            written = true;
            continue;
        }
        // Appended untrimmed, so blanks, comments and carriage returns survive; a last line that
        // lacked its line feed gains one.
        text.append(line);
        text += '\n';
    }
    if (!written) text += zoom_line;

    brisk::create_directories(folder);   // when it fails, writing says why
    try {
        brisk::replace_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (error) error->clear();
    return true;
}

} // namespace Morvane
