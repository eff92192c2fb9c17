#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace morvane_tool {

// A command line the tool cannot take; the command prints its usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of every command that hosts the plug-in: which standard, which
// file, and the sound to load first.
struct HostOptions {
    std::string format = "clap";
    std::string plugin;   // empty: the default for the format (see resolve)
    std::string state_file;
    std::string preset_file;

    // Takes option a, reading its value through value(), when it is one of
    // these; false for any other. Throws UsageError for a bad value.
    bool take(const std::string& a, const std::function<const std::string&()>& value);
    // Names the installed or built plug-in of the format when none was given.
    void resolve();
    // Loads the saved state, then the preset, through load (true when the
    // plug-in took the bytes); throws HostError when it refuses one.
    void load_sound(const std::function<bool(const std::vector<std::uint8_t>&)>& load) const;
};

// "KEY=VALUE" of --set: a state key and its number; throws UsageError.
std::pair<std::uint32_t, float> setting_option(const std::string& text);

} // namespace morvane_tool
