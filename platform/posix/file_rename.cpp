/*
 * Renames through std::rename, which on POSIX atomically replaces an existing target.
 */
#include "platform/file_rename.h"

#include <cerrno>
#include <cstdio>

namespace platform {

int rename_over(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace platform
