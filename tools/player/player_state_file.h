#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morvane_tool {

// The sound the player had when it last ended: the plug-in's saved host
// state, in the user's library folder beside the preset index, so that the
// next start plays on where the last one stopped.
class PlayerStateFile {
public:
    // The user's file; empty when there is no data folder.
    static std::filesystem::path default_path();

    explicit PlayerStateFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    // The saved bytes, or nothing when there is no file yet; throws HostError
    // when it exists but cannot be read.
    std::optional<std::vector<std::uint8_t>> read() const;
    // Keeps a file the plug-in refused under another name (".refused"), so that
    // the next save cannot overwrite the sound it may still hold; returns it.
    std::filesystem::path set_aside() const;
    // Replaces the file whole, creating its folder; on failure the old file
    // stays as it was and HostError says why.
    void write(const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace morvane_tool
