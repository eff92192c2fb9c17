/*
 * Opens the folder that holds a path and selects the item there, giving 0 or an error code.
 */
#include "platform/file_browser.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

int show_in_file_browser(const std::string& path) {
    bool ok = false;
    const std::wstring wide = win32::widen(path, &ok);
    if (!ok || wide.empty()) return ERROR_INVALID_NAME;
    PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(wide.c_str());
    if (!item) return ERROR_BAD_PATHNAME;
    // With no child items listed, the call selects the item itself in its parent folder.
    const HRESULT result = ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ::ILFree(item);
    // HRESULT_CODE keeps the low 16 bits: 0x80070002 gives 2.
    return SUCCEEDED(result) ? 0 : static_cast<int>(HRESULT_CODE(result));
}

} // namespace platform
