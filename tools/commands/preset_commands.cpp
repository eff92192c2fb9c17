/*
 * Writes the plug-in's initial state to a preset file and prints a stored state as text. Both
 * directions go through the state chunk functions, and file errors become one line on err with
 * kFailed. Showing reads and formats everything before it writes to out.
 */
#include "tools/commands/preset_commands.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "framework/null_host.h"

namespace morvane_tool {

int preset_init(const std::string& path, std::ostream&, std::ostream& err) {
    qor::NullHost host;
    // Built on host, so it is declared after it and destroyed before it.
    auto plugin = std::make_unique<Morvane::Plugin>(host);
    std::vector<std::uint8_t> bytes;
    qor::VectorOutputStream stream(bytes);
    qor::chunk::write_state_chunk(stream, plugin->init_state);
    // The chunk is already complete in memory, so the file is opened only once encoding has
    // succeeded.
    try {
        qor::FileOutputStream file(path);
        file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (const platform::FileError& e) {
        err << "morvane: \"" << path << "\": " << e.what() << '\n';
        return kFailed;
    }
    return kOk;
}

int preset_show(const std::string& path, std::ostream& out, std::ostream& err) {
    qor::StateMap state;
    try {
        qor::FileInputStream file(path);
        state = qor::chunk::read_state_chunk(file);
    } catch (const platform::FileError& e) {
        err << "morvane: \"" << path << "\": " << e.what() << '\n';
        return kFailed;
    } catch (const qor::chunk::FormatError& e) {
        err << e.what() << '\n';
        return kFailed;
    }

    std::ostringstream text;
    text << "version " << state.version << '\n';
    char number[64];
    for (const auto& [k, v] : state.values) {
        // Nine digits are enough to get the same float back.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(v));
        text << k << '\t' << number << '\n';
    }
    text << "blob " << state.blob.size() << " bytes\n";
    out << text.str();
    return kOk;
}

} // namespace morvane_tool
