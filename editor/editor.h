#pragma once

#include <cstdint>

#include "core/plugin.h"
#include "framework/adapter/editor_of.h"
#include "framework/gui/editor.h"
#include "presets/database.h"

namespace Morvane {

// The instrument's whole user interface: one window of 1046 x 674.
class Editor : public qor::Editor, public Database::IListener {
public:
    static constexpr std::uint32_t kWidth = 1046;
    static constexpr std::uint32_t kHeight = 674;

    explicit Editor(Plugin& plugin);
    ~Editor() override;

    // Sets every control from the plug-in; user-interface thread.
    void refresh_all();
    // The host changed the parameter with this id; user-interface thread.
    // The adapters mark the id in plugin.host_changes instead, from any
    // thread, and the tick calls this for each id marked.
    void parameter_changed(std::uint32_t id);

    void control_changed(std::uint32_t id) override;
    void mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    virtual void refresh_browser();
    void presets_changed() override;

    void select_header(int k);
    void open_wave_editor(int slot);
    void close_wave_editor();

    Plugin& plugin;

protected:
    void idle() override;

private:
    std::int32_t listener_id_ = -1;
};

} // namespace Morvane

template <>
struct qor::adapter::EditorFor<Morvane::Plugin> {
    using type = Morvane::Editor;
};
