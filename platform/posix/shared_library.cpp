/*
 * Loads a library with dlopen and looks up symbols through the one handle the object owns and
 * closes when destroyed.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw SharedLibraryError(dlerror());
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

} // namespace platform
