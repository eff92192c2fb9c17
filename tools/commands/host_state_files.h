#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace morvane_tool {

// The bytes of a regular file; throws HostError with the reason when it
// cannot be read, and for a pipe or a device, which could keep a read
// waiting for ever.
std::vector<std::uint8_t> read_file(const std::string& path);

// A preset file (.owp) as the host state a plug-in loads through its state
// extension; throws HostError for a file that is not a valid state chunk.
std::vector<std::uint8_t> preset_as_host_state(const std::string& path);

// Changes some settings of the sound a plug-in plays: its saved state with
// those values, loaded back as a host would. Throws HostError when the state
// cannot be read or the plug-in refuses the changed one.
void change_settings(const std::vector<std::pair<std::uint32_t, float>>& settings,
                     const std::function<std::vector<std::uint8_t>()>& save,
                     const std::function<bool(const std::vector<std::uint8_t>&)>& load);

} // namespace morvane_tool
