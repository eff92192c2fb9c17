#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SaveDialogResult {
    enum class Status { Chosen, Cancelled, Unavailable };
    Status status = Status::Cancelled;
    std::string path;
};

// Shows the desktop's modal save-file dialog in the folder of proposal (a
// UTF-8 path), asking before it overwrites a file: the common dialog on
// Windows, elsewhere zenity or kdialog, whichever is installed. owner is the
// native window the dialog belongs to (an HWND or an X11 window), or 0.
SaveDialogResult choose_save_file(std::uintptr_t owner, const std::string& title, const std::string& filter_name,
                                  const std::string& filter_pattern, const std::string& proposal);

} // namespace platform
