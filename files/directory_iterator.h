#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/directory_listing.h"

namespace brisk {

// Walks the entries of one folder. Entries whose names start with "." are
// skipped, so "." and ".." never show up.
class DirectoryIterator {
public:
    static constexpr std::uint32_t kDirectory = 0x10;
    static constexpr std::uint32_t kDevice = 0x40;   // anything that is neither a file nor a folder
    static constexpr std::uint32_t kNormal = 0x80;
    static constexpr std::uint32_t kLink = 0x400;    // set with kDirectory: a symbolic link to a folder

    // Throws std::filesystem::filesystem_error ("directory iterator cannot open
    // directory", the folder, the system's error code) when the folder cannot
    // be listed.
    explicit DirectoryIterator(const std::filesystem::path& folder);

    bool at_end() const { return at_end_; }
    // The current entry: folder joined with its name, and its attribute bits.
    const std::filesystem::path& path() const { return path_; }
    std::uint32_t attributes() const { return attributes_; }
    // Throws std::filesystem::filesystem_error when the listing breaks off,
    // which leaves the iterator at its end.
    void advance();
    // The listed folder's identity, equal for two paths that reach the same folder.
    platform::DirectoryListing::FolderId folder_id() const { return listing_.id(); }

private:
    std::filesystem::path folder_;
    platform::DirectoryListing listing_;
    std::filesystem::path path_;
    std::uint32_t attributes_ = 0;
    bool at_end_ = true;
};

} // namespace brisk
