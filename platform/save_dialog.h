#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SaveDialogResult {
    enum class Status { Chosen, Cancelled, Unavailable };
    Status status = Status::Cancelled;
    std::string path;
};

// Shows the desktop's modal save-file dialog (zenity or kdialog, whichever is
// installed) in the folder of proposal, asking before it overwrites a file.
// owner is the X11 window the dialog belongs to, or 0.
SaveDialogResult choose_save_file(std::uintptr_t owner, const std::string& title, const std::string& filter_name,
                                  const std::string& filter_pattern, const std::string& proposal);

} // namespace platform
