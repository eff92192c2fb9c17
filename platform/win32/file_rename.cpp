#include "platform/file_rename.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

int rename_over(const std::string& from, const std::string& to) {
    bool from_ok = false, to_ok = false;
    const std::wstring wide_from = win32::widen(from, &from_ok);
    const std::wstring wide_to = win32::widen(to, &to_ok);
    if (!from_ok || !to_ok || wide_from.empty() || wide_to.empty()) return ERROR_INVALID_NAME;
    // Write-through: the rename is on the disk before the call returns.
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return static_cast<int>(::GetLastError());
}

} // namespace platform
