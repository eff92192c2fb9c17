#pragma once

#include <string>

namespace platform {

// The system's text for an error code (no trailing line break); empty when
// the system has none.
std::string system_error_text(int code);

// Whether the error means that another handle holds the file's exclusive lock.
bool is_sharing_violation(int code);

} // namespace platform
