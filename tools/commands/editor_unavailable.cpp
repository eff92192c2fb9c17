// morvane editor and morvane screenshot show the editor on an X display,
// and morvane play plays through JACK or ALSA, which the Windows build of
// the tool has none of.
#include <ostream>

#include "tools/commands/host_commands.h"
#include "tools/commands/preset_commands.h"

namespace morvane_tool {

namespace {
int unavailable(const char* command, std::ostream& err) {
    err << "morvane " << command << ": not available in this build of morvane (it needs an X display)\n";
    return kFailed;
}
} // namespace

int editor(const std::vector<std::string>&, const char*, std::ostream& err) { return unavailable("editor", err); }

int screenshot(const std::vector<std::string>&, const char*, std::ostream& err) {
    return unavailable("screenshot", err);
}

int play(const std::vector<std::string>&, const char*, std::ostream&, std::ostream& err) {
    err << "morvane play: not available in this build of morvane (it plays through JACK or ALSA on Linux)\n";
    return kFailed;
}

} // namespace morvane_tool
