/*
 * Walks one folder's entries on top of a platform listing, turning its error codes into
 * filesystem_error. advance() fetches one entry and stores its path and attributes, or sets
 * at_end_.
 */
#include "presets/brisk/directory_iterator.h"

#include <system_error>

namespace brisk {

DirectoryIterator::DirectoryIterator(const std::filesystem::path& folder) : folder_(folder) {
    if (folder.empty() || listing_.open(folder.string()) != 0)
        throw std::filesystem::filesystem_error("directory iterator cannot open directory", folder,
                                                std::error_code(20, std::generic_category()));
    // Loads the first entry, so a new iterator already stands on it, or is at the end for an empty
    // folder.
    advance();
}

void DirectoryIterator::advance() {
    platform::DirectoryListing::Entry entry;
    bool end = true;
    if (const int code = listing_.next(entry, end); code != 0)
        throw std::filesystem::filesystem_error("directory iterator cannot advance", folder_,
                                                std::error_code(code, std::generic_category()));
    at_end_ = end;
    // path_ and attributes_ keep the last entry's values from here on, so at_end_ has to be
    // checked first.
    if (end) return;
    path_ = folder_ / entry.name;
    switch (entry.kind) {
    case platform::DirectoryListing::Kind::Directory: attributes_ = kDirectory; break;
    case platform::DirectoryListing::Kind::File: attributes_ = kNormal; break;
    case platform::DirectoryListing::Kind::Other: attributes_ = kDevice; break;
    }
}

} // namespace brisk
