/*
 * Hands two desktop requests to the platform layer, converting paths to UTF-8 on the way out and
 * the chosen one back on return. Failures never reach the caller as error codes: they end in an
 * empty path or a plain return, with a log line where a helper program is missing or fails.
 * Neither function keeps state between calls.
 */
#include "presets/desktop_calls.h"
#include "text/path_text.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "files/log.h"
#include "platform/file_browser.h"
#include "platform/save_dialog.h"
#include "platform/system_error.h"
#include "text/utf8_decoder.h"

namespace Morvane {

namespace {

// Length in UTF-16 units, the measure the 260-character limit counts in;
// text that is not UTF-8 counts as too long.
std::size_t utf16_length(const std::string& text) {
    std::size_t units = 0;
    try {
        brisk::text::Utf8Decoder decoder(text);
        for (char32_t c = decoder.next(); c != 0; c = decoder.next()) units += c >= 0x10000 ? 2 : 1;
    } catch (const brisk::text::DecodeError&) {
        // The largest value fails the caller's length test, so undecodable text is refused without
        // a separate error path.
        return SIZE_MAX;
    }
    return units;
}

} // namespace

std::filesystem::path choose_save_file(std::uintptr_t owner, const std::string& title,
                                       const std::filesystem::path& proposal) {
    // Checked before any dialog opens: 259 units pass, 260 return empty.
    if (utf16_length(brisk::utf8_of(proposal)) >= 260) return {};
    const platform::SaveDialogResult result =
        platform::choose_save_file(owner, title, "Orlenwald Presets (*.owp)", "*.owp", brisk::utf8_of(proposal));
    if (result.status == platform::SaveDialogResult::Status::Unavailable)
        brisk::log_error("Cannot show the save dialog: neither zenity nor kdialog is installed\n");
    if (result.status != platform::SaveDialogResult::Status::Chosen) return {};
    return brisk::path_of_utf8(result.path);
}

void show_in_file_browser(const std::filesystem::path& path) {
    // With the error_code overload a failed lookup counts as "does not exist" instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    const int code = platform::show_in_file_browser(brisk::utf8_of(path));
    if (platform::is_not_found(code))
        brisk::log_error("Cannot open the file browser: xdg-open is not installed\n");
    else if (code != 0)
        brisk::log_error("Cannot open the file browser: " + platform::system_error_text(code) + "\n");
}

} // namespace Morvane
