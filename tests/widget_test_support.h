#pragma once

// A small editor for widget tests: no display, a root that holds the widgets
// under test, a log of control_changed ids, and the gestures a user makes,
// given in window pixels and routed by the window as real events are.

#include <cstdint>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/widget_container.h"

namespace widget_test {

inline constexpr qor::MouseFlags kLeft{true, false, false, false};
inline constexpr qor::MouseFlags kRight{false, true, false, false};
inline constexpr qor::MouseFlags kShiftLeft{true, false, true, false};
inline constexpr qor::MouseFlags kCtrlLeft{true, false, false, true};
inline constexpr qor::MouseFlags kNoKeys{};
inline constexpr qor::MouseFlags kShift{false, false, true, false};

class RecordingEditor : public qor::Editor {
public:
    using qor::Editor::Editor;
    void control_changed(std::uint32_t id) override { changed.push_back(id); }
    // The ids reported since the last call.
    std::vector<std::uint32_t> take_changed() {
        std::vector<std::uint32_t> out;
        out.swap(changed);
        return out;
    }
    std::vector<std::uint32_t> changed;
};

struct Bench {
    explicit Bench(std::int32_t width = 400, std::int32_t height = 300)
        : editor(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)),
          root(editor, 0, 0, width, height) {
        editor.root = &root;
    }

    void add(qor::Control& control) { root.add(control); }

    // Press, move to each point in turn, release at the last one.
    void drag(std::int32_t x, std::int32_t y, std::initializer_list<qor::Point> path, qor::MouseFlags flags = kLeft) {
        editor.mouse_down(x, y, flags);
        qor::Point last{x, y};
        const qor::MouseFlags keys{false, false, flags.shift, flags.ctrl};
        for (const qor::Point& p : path) {
            editor.mouse_move(p.x, p.y, keys);
            last = p;
        }
        editor.mouse_up(last.x, last.y);
    }
    void click(std::int32_t x, std::int32_t y, qor::MouseFlags flags = kLeft) {
        editor.mouse_down(x, y, flags);
        editor.mouse_up(x, y);
    }
    // The platform's order for a double click: down, up, double, up.
    void double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags = kLeft) {
        click(x, y, flags);
        editor.double_click(x, y, flags);
        editor.mouse_up(x, y);
    }
    // Whole notches; positive turns away from the user.
    void wheel(std::int32_t x, std::int32_t y, std::int32_t notches, std::uint16_t keys = 0) {
        editor.wheel(x, y, notches * 120, keys);
    }
    // Paints everything and returns the window pixel at (x, y).
    std::uint32_t pixel(std::int32_t x, std::int32_t y) {
        editor.paint({0, 0, static_cast<std::int32_t>(editor.width), static_cast<std::int32_t>(editor.height)});
        return editor.pixels()[static_cast<std::size_t>(y) * editor.width + static_cast<std::size_t>(x)];
    }

    RecordingEditor editor;
    qor::WidgetContainer root;
};

} // namespace widget_test
