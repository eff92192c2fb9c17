/*
 * Keeps one sound in a file between runs and turns file errors into HostError with the path in the
 * text. A run calls read() first, set_aside() if the bytes are refused, and write() from then on.
 */
#include "tools/player/player_state_file.h"

#include <system_error>

#include "files/create_directories.h"
#include "files/io_error.h"
#include "files/replace_file.h"
#include "platform/file.h"
#include "presets/preset_locations.h"
#include "text/path_text.h"
#include "tools/hosts/clap_host.h"

namespace morvane_tool {

std::filesystem::path PlayerStateFile::default_path() {
    const std::filesystem::path& library = Morvane::library_folder();
    // Stays empty without a folder; appending would give a relative path in the working directory.
    return library.empty() ? library : library / "player.state";
}

std::optional<std::vector<std::uint8_t>> PlayerStateFile::read() const {
    std::error_code ec;
    // An empty path, or an error while looking, counts as no file.
    if (!std::filesystem::exists(path_, ec)) return std::nullopt;
    try {
        return platform::read_whole_file(brisk::utf8_of(path_));
    } catch (const platform::FileError& e) {
        throw HostError("\"" + brisk::utf8_of(path_) + "\": " + e.what());
    }
}

std::filesystem::path PlayerStateFile::set_aside() const {
    std::filesystem::path aside = path_;
    // Extends the file name itself, giving "player.state.refused"; the rename replaces an earlier
    // one.
    aside += ".refused";
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) throw HostError("\"" + brisk::utf8_of(path_) + "\": cannot keep it aside: " + ec.message());
    return aside;
}

void PlayerStateFile::write(const std::vector<std::uint8_t>& bytes) const {
    if (path_.empty()) throw HostError("there is no folder for application data (HOME is not set)");
    // A false result alone may just mean the folder exists; only an error code is a failure.
    if (std::error_code made; !brisk::create_directories(path_.parent_path(), made) && made)
        throw HostError("\"" + brisk::utf8_of(path_) + "\": cannot save the sound: " + made.message());
    try {
        brisk::replace_file(path_, bytes);
    } catch (const brisk::IOError& e) {
        throw HostError("\"" + brisk::utf8_of(path_) + "\": cannot save the sound: " + e.what());
    }
}

} // namespace morvane_tool
