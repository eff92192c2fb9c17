/*
 * Finds programs on the PATH and starts them directly from argument vectors, with no shell to
 * interpret the arguments. run_program captures standard output through a pipe and blocks until
 * the child ends, whereas start_program waits only for a short-lived middle process. Both pass on
 * the caller's environment and expect the path of the program, such as find_program returns.
 */
#include "platform/posix/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// The pointers borrow the strings in args, which must outlive the vector; exec needs the closing
// null.
std::vector<char*> argument_vector(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// A signal can interrupt waitpid before the child ends, so EINTR just waits again.
int wait_for(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

} // namespace

std::string find_program(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Empty and relative entries are skipped, so the current folder is never searched:
    // "/usr/bin::bin:/bin" tries only /usr/bin and /bin.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args) {
    ProgramRun run;
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on
    // standard output does not inherit the flag and stays open.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        run.error = errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::vector<char*> argv = argument_vector(args);
    pid_t pid = 0;
    run.error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (run.error != 0) {
        ::close(pipe_ends[0]);
        return run;
    }
    char buffer[4096];
    // Drained before waiting, since a child facing a full pipe would block and never end. End of
    // file can arrive only because the parent's write end is already closed.
    for (;;) {
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    if (wait_for(pid, status) == 0)
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    else   // a host that ignores SIGCHLD leaves no status to collect
        run.exit_status = run.output.empty() ? -1 : 0;
    return run;
}

int start_program(const std::string& path, const std::vector<std::string>& args) {
    // Built before the fork: in a child of a multithreaded process, allocating could deadlock on a
    // lock another thread held.
    std::vector<char*> argv = argument_vector(args);
    // Double fork: the middle process ends at once and is reaped here, the
    // program is adopted by init. Only exec and _exit run after fork.
    const pid_t middle = ::fork();
    if (middle < 0) return errno;
    if (middle == 0) {
        const pid_t program = ::fork();
        if (program == 0) {
            ::execve(path.c_str(), argv.data(), environ);
            ::_exit(127);
        }
        ::_exit(program < 0 ? 1 : 0);
    }
    int status = 0;
    // ECHILD means the system already reaped the middle process, as happens when SIGCHLD is
    // ignored, so it does not count as a failure.
    if (const int error = wait_for(middle, status); error != 0 && error != ECHILD) return error;
    return 0;
}

} // namespace platform
