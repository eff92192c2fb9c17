#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A library that could not be loaded; the message is the system's reason.
class SharedLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shared library (.so, .dll) loaded by its UTF-8 path, as hosts load
// plug-ins; unloaded when it goes.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& path);   // throws SharedLibraryError
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The exported symbol called name; null when the library has none.
    void* symbol(const char* name) const;
    // The system's handle (dlopen's, or the HMODULE).
    void* native_handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

} // namespace platform
