#pragma once

namespace morvane_tool {

// The plug-in and its preset library write diagnostic lines to the C
// runtime's standard error, meant for a host's log; a plug-in loaded with
// --plugin may also write to standard output. Here they would mix with the
// tool's own output, so std::cout and std::cerr move to copies of the
// original descriptors, descriptor 1 goes to /dev/null, and so does
// descriptor 2 unless it is a terminal (where a person may want to read
// them). Call once, first thing in main.
void keep_diagnostics_out_of_tool_output();

} // namespace morvane_tool
