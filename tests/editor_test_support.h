#pragma once

// An editor on a plug-in with a host that records what it is told, without
// a display: gestures are routed by the window as real events are.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/plugin.h"
#include "editor/editor.h"
#include "editor/layout_table.h"
#include "framework/host.h"

namespace editor_test {

using Id = Morvane::ControlId;

inline constexpr qor::MouseFlags kLeft{true, false, false, false};
inline constexpr qor::MouseFlags kNoKeys{};

struct RecordingHost final : qor::IHost {
    void parameter_edited(qor::Parameter& p) override { edits.push_back(p.id); }
    qor::TransportInfo transport() override { return {}; }
    void mark_dirty() override { ++dirty_marks; }
    void values_changed() override {}

    std::vector<std::uint32_t> edits;
    int dirty_marks = 0;
};

struct EditorBench {
    EditorBench() : plugin(host), editor(plugin) { editor.refresh_all(); }

    // The centre of a control in window pixels.
    qor::Point centre(Id id) const {
        const qor::Control& c = *editor.control(id);
        const qor::Point at = c.to_window();
        return {at.x + c.width() / 2, at.y + c.height() / 2};
    }
    void click(Id id) {
        const qor::Point p = centre(id);
        editor.mouse_down(p.x, p.y, kLeft);
        editor.mouse_up(p.x, p.y);
    }
    // A vertical drag from a control's centre by dy pixels (negative: up).
    void drag(Id id, std::int32_t dy) {
        const qor::Point p = centre(id);
        editor.mouse_down(p.x, p.y, kLeft);
        for (int step = 1; step <= 4; ++step) editor.mouse_move(p.x, p.y + dy * step / 4, kNoKeys);
        editor.mouse_up(p.x, p.y + dy);
    }
    // A drag between two window points, in four moves.
    void drag(qor::Point from, qor::Point to) {
        editor.mouse_move(from.x, from.y, {});
        editor.mouse_down(from.x, from.y, kLeft);
        for (int step = 1; step <= 4; ++step)
            editor.mouse_move(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4, {});
        editor.mouse_up(to.x, to.y);
    }

    RecordingHost host;
    Morvane::Plugin plugin;
    Morvane::Editor editor;
};

} // namespace editor_test
