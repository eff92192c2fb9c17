/*
 * Shows the common Windows save dialog, converting its strings from UTF-8 to UTF-16 on the way in
 * and the answer back on the way out. One fixed buffer carries the proposal in and the chosen path
 * back, and the call blocks until the dialog closes.
 */
#include "platform/save_dialog.h"

#include <algorithm>
#include <windows.h>
#include <commdlg.h>

#include "platform/win32/wide_text.h"

namespace platform {

SaveDialogResult choose_save_file(std::uintptr_t owner, const std::string& title, const std::string& filter_name,
                                  const std::string& filter_pattern, const std::string& proposal) {
    // The file name buffer holds the proposal; the dialog opens in its folder.
    wchar_t file[MAX_PATH] = {};
    const std::wstring wide_proposal = win32::widen(proposal);
    // The buffer needs room for the closing zero, so 259 units fit and 260 do not.
    if (wide_proposal.size() >= MAX_PATH) return {SaveDialogResult::Status::Cancelled, {}};
    std::copy(wide_proposal.begin(), wide_proposal.end(), file);

    // "NAME\0PATTERN\0\0"
    std::wstring filter = win32::widen(filter_name) + L'\0' + win32::widen(filter_pattern) + L'\0';
    const std::wstring wide_title = win32::widen(title);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = reinterpret_cast<HWND>(owner);
    // The dialog only borrows this pointer, so filter must outlive the call. The string's own
    // terminator supplies the second closing zero.
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = wide_title.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&dialog)) return {SaveDialogResult::Status::Cancelled, {}};
    return {SaveDialogResult::Status::Chosen, win32::narrow(file)};
}

} // namespace platform
