#include "tools/hosts/editor_session.h"

namespace morvane_tool {

std::unique_ptr<EditorSession> open_editor_session(const std::string& format, const std::string& path) {
    if (format == "vst3") return std::make_unique<Vst3EditorSession>(path);
    if (format == "clap") return std::make_unique<ClapEditorSession>(path);
    throw HostError("unknown plug-in format \"" + format + "\"");
}

} // namespace morvane_tool
