#include "editor/editor.h"

namespace Morvane {

Editor::Editor(Plugin& p) : qor::Editor(kWidth, kHeight), plugin(p) {
    listener_id_ = plugin.database->add_listener(*this);
}

Editor::~Editor() {
    plugin.database->remove_listener(listener_id_);
}

void Editor::refresh_all() {
    plugin.host_changes.clear();
    add_dirty({0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
}

void Editor::parameter_changed(std::uint32_t) {}
void Editor::control_changed(std::uint32_t) {}
void Editor::mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) { qor::Editor::mouse_down(x, y, flags); }
void Editor::refresh_browser() {}
void Editor::presets_changed() {}
void Editor::select_header(int) {}
void Editor::open_wave_editor(int) {}
void Editor::close_wave_editor() {}

void Editor::idle() {
    plugin.host_changes.take([this](std::uint32_t id) { parameter_changed(id); });
}

} // namespace Morvane
