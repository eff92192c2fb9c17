#pragma once

#include <stdexcept>

namespace brisk {

// A failed file operation. The text is the system's message for the error
// code; constructing one reports it on standard error.
class IOError : public std::runtime_error {
public:
    explicit IOError(int code);
    int code() const { return code_; }
    // Another handle holds the file (it is open without sharing elsewhere).
    bool is_sharing_violation() const;

private:
    int code_;
};

} // namespace brisk
