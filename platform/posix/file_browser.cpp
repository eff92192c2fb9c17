#include "platform/file_browser.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/posix/child_process.h"

namespace platform {

int show_in_file_browser(const std::string& path) {
    const std::string program = find_program("xdg-open");
    if (program.empty()) return ENOENT;
    // xdg-open cannot select a file: it opens the folder holding it.
    struct stat st;
    std::string folder = path;
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        const std::size_t slash = path.find_last_of('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    return start_program(program, {"xdg-open", folder});
}

} // namespace platform
