#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/gui/canvas.h"

namespace qor {

class Window;

// The editor's single tracking tooltip: a short text shown next to a control,
// centred horizontally on an anchor point with its top edge there. Texts are
// one character per byte (the font's Latin-1 range).
class Tooltip {
public:
    static constexpr std::size_t kMaxText = 63;

    explicit Tooltip(Window& editor) : editor_(editor) {}

    // Shows text (its first 63 bytes) at the anchor (x, y) in layout pixels of the window;
    // (0, 0) keeps the previous anchor and only changes the text.
    void show(std::string_view text, std::int32_t x, std::int32_t y);
    void hide();

    std::string_view text() const { return text_; }
    Point anchor() const { return anchor_; }
    bool shown() const { return shown_; }

private:
    Window& editor_;
    char text_[kMaxText + 1] = {};
    Point anchor_{};
    bool shown_ = false;
};

} // namespace qor
