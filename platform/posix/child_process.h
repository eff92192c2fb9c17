#pragma once

#include <string>
#include <vector>

namespace platform {

// The full path of an executable program found on $PATH; empty when none.
std::string find_program(const std::string& name);

struct ProgramRun {
    int error = 0;          // why the program could not be started; 0 when it ran
    int exit_status = -1;   // its exit status once it ended (-1 when unknown)
    std::string output;     // everything it wrote to its standard output
};

// Runs a program from an argument vector (never through a shell), collects
// its standard output and waits for it to end. args[0] is the program's name.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& args);

// Starts a program from an argument vector without waiting for it; it is not
// left behind as a zombie. Returns 0 or the system's error code.
int start_program(const std::string& path, const std::vector<std::string>& args);

} // namespace platform
