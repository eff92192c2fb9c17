/*
 * Opens a folder through xdg-open; without that program on the PATH the result is ENOENT.
 */
#include "platform/file_browser.h"

#include <cerrno>

#include "platform/child_process.h"

namespace platform {

int open_in_file_browser(const std::string& folder) {
    const std::string program = find_program("xdg-open");
    if (program.empty()) return ENOENT;
    return start_program(program, {"xdg-open", folder});
}

} // namespace platform
