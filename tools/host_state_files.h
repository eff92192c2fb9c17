#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane_tool {

// The bytes of a file; throws HostError when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);

// A preset file (.owp) as the host state a plug-in loads through its state
// extension; throws HostError for a file that is not a valid state chunk.
std::vector<std::uint8_t> preset_as_host_state(const std::string& path);

} // namespace morvane_tool
