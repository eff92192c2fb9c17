#include "tools/commands/tool_streams.h"

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace morvane_tool {

namespace {

// Points stream at a copy of descriptor fd, then fd at /dev/null.
void detach(std::ostream& stream, int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return;
    // Never freed: the standard streams flush into it at exit.
    stream.rdbuf(new __gnu_cxx::stdio_filebuf<char>(copy, std::ios::out));
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    ::dup2(null, fd);
    ::close(null);
}

} // namespace

void keep_diagnostics_out_of_tool_output() {
    std::fflush(stdout);
    std::fflush(stderr);
    detach(std::cout, STDOUT_FILENO);
    if (!::isatty(STDERR_FILENO)) detach(std::cerr, STDERR_FILENO);
}

} // namespace morvane_tool
