#pragma once
// What the tests need of the operating system's processes, the same on
// Linux and Windows: this process's id, its environment, and this very test
// program started again as a second process beside it.
#include <string>
#include <vector>

namespace test_process {

int current_id();

// Names and values are UTF-8; set_environment also reaches processes
// started afterwards.
std::string environment(const std::string& name);
void set_environment(const std::string& name, const std::string& value);

// This test program, started again with the given (ASCII) arguments and, when
// named, its standard output and error going to those files. It runs
// alongside this process until wait() or destruction.
class SecondProcess {
public:
    explicit SecondProcess(const std::vector<std::string>& arguments, const std::string& out_file = {},
                           const std::string& err_file = {});
    ~SecondProcess();
    SecondProcess(const SecondProcess&) = delete;
    SecondProcess& operator=(const SecondProcess&) = delete;

    // The exit code; -1 when it could not be started or did not exit.
    int wait();

private:
    bool started_ = false;
    bool waited_ = false;
    int exit_code_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;   // HANDLE
#else
    int pid_ = -1;
#endif
};

} // namespace test_process
