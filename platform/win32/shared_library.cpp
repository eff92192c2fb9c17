/*
 * Loads a DLL into an owned module handle, which symbol() searches and the destructor releases.
 */
#include "platform/shared_library.h"

#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32/wide_text.h"

namespace platform {

SharedLibrary::SharedLibrary(const std::string& path) {
    // No "cannot find a DLL" message box: the caller reports the failure.
    bool ok = false;
    const std::wstring wide = win32::widen(path, &ok);
    if (!ok) throw SharedLibraryError("the path is not valid UTF-8");
    // The error mode belongs to the whole process, so the old value is kept and put back whether
    // or not the load succeeds.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryW(wide.c_str());
    // Read at once, since the SetErrorMode call below could change it.
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    if (!handle_) {
        const std::string reason = system_error_text(static_cast<int>(error));
        // The system may have no text for a code; 9999 without one would read "error 9999".
        throw SharedLibraryError(reason.empty() ? "error " + std::to_string(error) : reason);
    }
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

} // namespace platform
