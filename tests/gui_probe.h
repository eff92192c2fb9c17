/*
 * Turns what the toolkit does to a control into text lines, so a test can compare events, their
 * order and their arguments with plain strings. Controls that share one log also show the order of
 * events between them. Drawing leaves no line in the log; it raises a counter and stores the
 * latest clip instead.
 */
#pragma once

// A control for toolkit tests that paints itself in one colour and writes
// every event it receives into a shared log.

#include <string>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/widget_container.h"

namespace gui_test {

struct EventLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
};

// Each set flag adds a word with a leading space in a fixed order: left with ctrl gives " left
// ctrl", and no flags give an empty string.
inline std::string describe(qor::MouseFlags f) {
    std::string s;
    if (f.left) s += " left";
    if (f.right) s += " right";
    if (f.shift) s += " shift";
    if (f.ctrl) s += " ctrl";
    return s;
}

class Probe : public qor::Control {
public:
    Probe(qor::Editor& editor, std::string name, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
          std::uint32_t colour, EventLog& log)
        : Control(editor, x, y, w, h), name(std::move(name)), colour(colour), log(log) {}

    void draw(qor::Canvas canvas, qor::Rect clip) override {
        ++draws;
        last_clip = clip;
        // Paints the whole canvas, not just the clip, which is only recorded.
        qor::fill_rect(canvas, {0, 0, canvas.width, canvas.height}, colour);
    }
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags f) override {
        add("down", x, y, describe(f));
        if (captures) capture_mouse();
    }
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags f) override { add("double", x, y, describe(f)); }
    void on_mouse_up(std::int32_t x, std::int32_t y) override {
        add("up", x, y, "");
        if (captures) release_mouse();
    }
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags f) override { add("move", x, y, describe(f)); }
    void on_mouse_wheel(std::int32_t x, std::int32_t y, std::uint16_t keys, std::int32_t steps) override {
        add("wheel", x, y, " steps " + std::to_string(steps) + " keys " + std::to_string(keys));
    }
    void on_mouse_leave() override { log.add(name + " leave"); }
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override {
        add("drag", x, y, " payload " + std::to_string(payload));
    }
    void on_drop(std::uint32_t payload) override { log.add(name + " drop " + std::to_string(payload)); }

    std::string name;
    std::uint32_t colour;
    // Held by reference, so the log must outlive the control.
    EventLog& log;
    bool captures = false;   // takes the mouse on press and lets it go on release
    int draws = 0;
    qor::Rect last_clip{};

private:
    // For name "a", add("down", 3, 4, " left") logs "a down 3,4 left". No space is put before
    // rest, so it must bring its own.
    void add(const char* what, std::int32_t x, std::int32_t y, const std::string& rest) {
        log.add(name + " " + what + " " + std::to_string(x) + "," + std::to_string(y) + rest);
    }
};

} // namespace gui_test
