#pragma once

#include <cstddef>

#include <X11/Xlib.h>

namespace qor::x11 {

// The errors the X server reported on one of our connections.
struct ErrorLog {
    unsigned count = 0;
    unsigned char last_code = 0;      // Bad... error code
    unsigned char last_request = 0;   // major opcode of the failed request
};

// Xlib's default error handler ends the process, which must never happen to
// a host because of its plug-in's window. While any of our connections is
// open, the process's handler records the errors of our connections in their
// log and hands every other error to the handler that was there before.
// Installed when the first connection is watched and put back when the last
// one goes (unless someone installed another handler since).
void watch_errors(Display* display, ErrorLog* log);
void unwatch_errors(Display* display, ErrorLog* log);
std::size_t watched_connections();

} // namespace qor::x11
