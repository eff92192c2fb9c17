#pragma once

#include <string>

namespace platform {

// The system's text for an error code (no trailing line break); empty when
// the system has none.
std::string system_error_text(int code);

// Whether the error means that another handle holds the file's exclusive lock.
bool is_sharing_violation(int code);

// The few reasons callers decide on, across systems' codes.
bool is_not_found(int code);       // no such file or folder
bool is_access_denied(int code);   // no permission, or a read-only medium
int not_found_error();             // the system's code for "no such file"
int io_error();                    // the system's code for a failed transfer
// A path that names something other than a regular file (a pipe, a device,
// a socket), which is refused before it is read: reading one may wait
// forever. No system has a code for this; its text is "not a regular file".
int not_regular_file_error();

} // namespace platform
