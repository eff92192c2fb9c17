/*
 * Adapts the CLAP and VST3 hosts to one editor interface, converting their sizes to and from
 * qor::Size. Resize requests are polled: the host side records them, and each session remembers
 * how many it has already reported.
 */
#include "tools/hosts/editor_session.h"

namespace morvane_tool {

std::optional<qor::Size> ClapEditorSession::editor_size() {
    const auto size = hosted.editor_size();
    if (!size) return std::nullopt;
    return qor::Size{static_cast<std::int32_t>(size->first), static_cast<std::int32_t>(size->second)};
}

bool ClapEditorSession::set_editor_size(qor::Size size) {
    return hosted.set_editor_size(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
}

std::optional<qor::Size> ClapEditorSession::take_resize_request() {
    const auto& requests = hosted.resize_requests;
    // Counts are compared, not sizes, so a repeated request for the same size is still reported.
    // With 2 seen and 5 recorded, only the fifth is returned and the third and fourth are skipped.
    if (requests.size() == requests_seen_) return std::nullopt;
    requests_seen_ = requests.size();
    return qor::Size{static_cast<std::int32_t>(requests.back().first), static_cast<std::int32_t>(requests.back().second)};
}

std::optional<qor::Size> Vst3EditorSession::editor_size() {
    const std::optional<Steinberg::ViewRect> rect = instance.editor_size();
    if (!rect) return std::nullopt;
    return qor::Size{rect->getWidth(), rect->getHeight()};
}

bool Vst3EditorSession::set_editor_size(qor::Size size) { return instance.set_editor_size(size.width, size.height); }

// An accepted request went to the view's onSize before the frame answered.
std::optional<qor::Size> Vst3EditorSession::take_resize_request() {
    const PlugFrame& frame = instance.frame;
    // The frame keeps a running count and the last rectangle, so earlier requests since the
    // previous call are lost here too.
    if (frame.resize_requests == requests_seen_) return std::nullopt;
    requests_seen_ = frame.resize_requests;
    return qor::Size{frame.last_resize.getWidth(), frame.last_resize.getHeight()};
}

std::unique_ptr<EditorSession> open_editor_session(const std::string& format, const std::string& path) {
    if (format == "vst3") return std::make_unique<Vst3EditorSession>(path);
    if (format == "clap") return std::make_unique<ClapEditorSession>(path);
    throw HostError("unknown plug-in format \"" + format + "\"");
}

} // namespace morvane_tool
