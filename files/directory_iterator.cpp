#include "files/directory_iterator.h"
#include "text/path_text.h"

#include "platform/system_error.h"
#include <system_error>

namespace brisk {

DirectoryIterator::DirectoryIterator(const std::filesystem::path& folder) : folder_(folder) {
    // The system's own reason: a folder may be missing, unreadable or a file.
    const int code = folder.empty() ? platform::not_found_error() : listing_.open(utf8_of(folder));
    if (code != 0)
        throw std::filesystem::filesystem_error("directory iterator cannot open directory", folder,
                                                std::error_code(code, std::system_category()));
    advance();
}

void DirectoryIterator::advance() {
    platform::DirectoryListing::Entry entry;
    bool end = true;
    if (const int code = listing_.next(entry, end); code != 0) {
        at_end_ = true;   // a listing that broke off goes no further
        throw std::filesystem::filesystem_error("directory iterator cannot advance", folder_,
                                                std::error_code(code, std::system_category()));
    }
    at_end_ = end;
    if (end) return;
    path_ = folder_ / path_of_utf8(entry.name);
    switch (entry.kind) {
    case platform::DirectoryListing::Kind::Directory: attributes_ = kDirectory; break;
    case platform::DirectoryListing::Kind::File: attributes_ = kNormal; break;
    case platform::DirectoryListing::Kind::Other: attributes_ = kDevice; break;
    }
    // The listing follows links; a walk needs to know which folders are links.
    if (attributes_ & kDirectory) {
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ec))) attributes_ |= kLink;
    }
}

} // namespace brisk
