#include "files/io_error.h"

#include "files/log.h"
#include "platform/system_error.h"

namespace brisk {

IOError::IOError(int code) : std::runtime_error(platform::system_error_text(code)), code_(code) {
    // The system's text carries no line break here, so one is added.
    std::string line = "IOError: ";
    line += what();
    line += '\n';
    log_error(line);
}

bool IOError::is_sharing_violation() const { return platform::is_sharing_violation(code_); }

} // namespace brisk
