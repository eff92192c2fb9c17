#include "platform/user_data_folder.h"

#include <cstdlib>
#include <shlobj.h>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

bool is_absolute(const std::wstring& path) {
    return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

} // namespace

std::string user_data_folder() {
    // %APPDATA% names the same folder; honoured first so that a redirected
    // profile, and tests, can point the library elsewhere.
    if (const wchar_t* appdata = ::_wgetenv(L"APPDATA"); appdata && is_absolute(appdata))
        return win32::narrow(appdata);
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = win32::narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace platform
