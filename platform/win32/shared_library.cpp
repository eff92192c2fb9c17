#include "platform/shared_library.h"

#include <windows.h>

#include "platform/system_error.h"

namespace platform {

namespace {

std::wstring utf16(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (count <= 0) throw SharedLibraryError("the path is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), count);
    return wide;
}

} // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
    // No "cannot find a DLL" message box: the caller reports the failure.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryW(utf16(path).c_str());
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    if (!handle_) {
        const std::string reason = system_error_text(static_cast<int>(error));
        throw SharedLibraryError(reason.empty() ? "error " + std::to_string(error) : reason);
    }
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

} // namespace platform
