/*
 * Shows a save dialog by running a desktop helper program and taking the chosen path from its
 * output. Zenity is tried first, kdialog only when zenity is not found, and with neither the
 * result is Unavailable. The two branches differ only in the arguments they build; running the
 * program and reading its answer are shared.
 */
#include "platform/save_dialog.h"

#include <vector>

#include "platform/posix/child_process.h"

namespace platform {

SaveDialogResult choose_save_file(std::uintptr_t owner, const std::string& title, const std::string& filter_name,
                                  const std::string& filter_pattern, const std::string& proposal) {
    std::vector<std::string> args;
    std::string program = find_program("zenity");
    if (!program.empty()) {
        args = {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=" + title,
                "--filename=" + proposal, "--file-filter=" + filter_name + " | " + filter_pattern};
        if (owner != 0) args.push_back("--attach=" + std::to_string(owner));
    } else if (program = find_program("kdialog"); !program.empty()) {
        args = {"kdialog", "--title", title};
        if (owner != 0) {
            args.push_back("--attach");
            args.push_back(std::to_string(owner));
        }
        // kdialog asks before overwriting on its own.
        args.insert(args.end(), {"--getsavefilename", proposal, filter_name});
    } else {
        return {SaveDialogResult::Status::Unavailable, {}};
    }

    ProgramRun run = run_program(program, args);
    // A run that failed and a dialog the user dismissed both give Cancelled, so callers cannot
    // tell them apart.
    if (run.error != 0 || run.exit_status != 0) return {SaveDialogResult::Status::Cancelled, {}};
    while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r')) run.output.pop_back();
    // Output that held nothing but line breaks names no file.
    if (run.output.empty()) return {SaveDialogResult::Status::Cancelled, {}};
    return {SaveDialogResult::Status::Chosen, run.output};
}

} // namespace platform
