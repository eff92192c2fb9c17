#include "tools/commands/tool_streams.h"

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace morvane_tool {

namespace {

// Points stream at a copy of descriptor fd, then fd at the null device.
void detach(std::ostream& stream, int fd) {
    const int copy = ::_dup(fd);
    if (copy < 0) return;
    ::_setmode(copy, _O_BINARY);   // the tool's output is written as it is, without CR LF
    // Never freed: the standard streams flush into it at exit.
    stream.rdbuf(new __gnu_cxx::stdio_filebuf<char>(copy, std::ios::out));
    const int null = ::_open("NUL", _O_WRONLY);
    if (null < 0) return;
    ::_dup2(null, fd);
    ::_close(null);
}

} // namespace

void keep_diagnostics_out_of_tool_output() {
    std::fflush(stdout);
    std::fflush(stderr);
    detach(std::cout, 1);
    if (!::_isatty(2)) detach(std::cerr, 2);
}

} // namespace morvane_tool
