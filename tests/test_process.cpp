/*
 * Starts the running executable again as a child process and collects its exit code, with one
 * implementation for Windows and one for POSIX. The constructor finds the program's own path,
 * builds the command line and sends the output streams to files where names were given. Its
 * outcome is kept in started_, which wait() checks before it touches the process handle or id. The
 * first wait() blocks and stores the exit code; later calls return the stored one. A value written
 * by set_environment before the start is inherited by the child.
 */
#include "test_process.h"

#ifdef _WIN32
#include <cstdlib>
#include <windows.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX has the program declare this itself. Handing it to posix_spawn gives the child the
// variables as setenv left them.
extern char** environ;
#endif

namespace test_process {

#ifdef _WIN32

namespace {

// The first conversion call measures, the second fills the buffer. Lengths are passed explicitly,
// so no terminator is counted. Empty text returns early because the API treats a length of 0 as an
// error.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    // For CP_UTF8 the last two arguments, default character and its flag, must be null or the call
    // fails.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
    return text;
}

// A handle the second process inherits as its standard output or error.
HANDLE inheritable_file(const std::string& path) {
    // The same value CreateFileW gives on failure, so the constructor uses this process's own
    // stream in both cases.
    if (path.empty()) return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int current_id() { return static_cast<int>(::GetCurrentProcessId()); }

std::string environment(const std::string& name) {
    // Null means the variable is unset; the caller gets the same empty string as for an empty
    // value.
    const wchar_t* value = ::_wgetenv(widen(name).c_str());
    return value ? narrow(value) : std::string();
}

// An empty value removes the variable here, while setenv in the POSIX half keeps it with an empty
// value; environment() returns an empty string either way.
void set_environment(const std::string& name, const std::string& value) {
    // The C runtime's copy and the process's block (which children inherit) both.
    ::_wputenv_s(widen(name).c_str(), widen(value).c_str());
}

SecondProcess::SecondProcess(const std::vector<std::string>& arguments, const std::string& out_file,
                             const std::string& err_file) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short. Returning here leaves started_
    // false, so wait() gives -1.
    if (length == 0 || length == MAX_PATH) return;
    // The quotes keep a path or argument with spaces in one piece.
    std::wstring command = L"\"" + std::wstring(self, length) + L"\"";
    for (const std::string& argument : arguments) command += L" \"" + widen(argument) + L"\"";

    const HANDLE out = inheritable_file(out_file);
    const HANDLE err = inheritable_file(err_file);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES replaces the three streams together, so those without a file are filled
    // with this process's own handles. The same flag turns on handle inheritance, which the child
    // needs to use the files.
    const bool redirected = out != INVALID_HANDLE_VALUE || err != INVALID_HANDLE_VALUE;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out != INVALID_HANDLE_VALUE ? out : ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = err != INVALID_HANDLE_VALUE ? err : ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the mutable buffer.
    started_ = ::CreateProcessW(self, command.data(), nullptr, nullptr, redirected, 0, nullptr, nullptr, &startup,
                                &info);
    // The child holds its own inherited copies; these are closed whether or not it started.
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
    if (!started_) return;
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
}

int SecondProcess::wait() {
    if (!started_ || waited_) return exit_code_;
    // Set before waiting, so the handle is waited on and closed once, even when the destructor
    // calls again.
    waited_ = true;
    DWORD code = 0;
    if (::WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process_, &code))
        exit_code_ = static_cast<int>(code);
    ::CloseHandle(process_);
    return exit_code_;
}

#else

int current_id() { return static_cast<int>(::getpid()); }

std::string environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : std::string();
}

void set_environment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

SecondProcess::SecondProcess(const std::vector<std::string>& arguments, const std::string& out_file,
                             const std::string& err_file) {
    // The link is resolved in the child just before it is replaced, when it still runs this same
    // program, so it leads to the right binary.
    std::string self = "/proc/self/exe";
    std::vector<std::string> args{self};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn. The
    // null added below ends the list.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // File actions run in the child; this process's own streams stay as they are.
    if (!out_file.empty())
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err_file.empty())
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number, with 0 for success.
    started_ = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    pid_ = pid;
}

int SecondProcess::wait() {
    if (!started_ || waited_) return exit_code_;
    waited_ = true;
    int status = 0;
    // A child ended by a signal has no exit status, so the result stays -1. A successful waitpid
    // also clears the child from the process table.
    if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
    return exit_code_;
}

#endif

// Blocks until the child has ended, so it does not outlive the object.
SecondProcess::~SecondProcess() { wait(); }

} // namespace test_process
