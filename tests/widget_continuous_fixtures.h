#pragma once

// Skin stand-ins and callback recorders for the tests of the continuous
// widgets: images whose bytes say which frame or digit was drawn, and
// callbacks that remember how they were called.

#include <cstdint>
#include <vector>

#include "framework/gui/images.h"
#include "framework/gui/pixels.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/widget_container.h"

namespace widget_test {

// A knob strip of frames stacked vertically; frame f lights column f % width
// over its whole height, so the frame on screen can be read from a pixel.
inline qor::MaskImage knob_strip(std::uint64_t width, std::uint64_t frame_height, std::uint64_t frames) {
    qor::MaskImage strip{width, frame_height * frames, std::vector<std::uint8_t>(width * frame_height * frames, 0)};
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint64_t y = 0; y < frame_height; ++y) strip.bytes[(f * frame_height + y) * width + f % width] = 255;
    return strip;
}

// A blank knob strip: the knob draws nothing, so only a ring shows.
inline qor::MaskImage blank_strip(std::uint64_t width, std::uint64_t frame_height, std::uint64_t frames) {
    return {width, frame_height * frames, std::vector<std::uint8_t>(width * frame_height * frames, 0)};
}

// A fully covered mask, for slider handles and tracks.
inline qor::MaskImage solid_mask(std::uint64_t width, std::uint64_t height) {
    return {width, height, std::vector<std::uint8_t>(width * height, 255)};
}

// The digits 0 ... 9 side by side, each `width` wide; digit d lights row d
// of its first column.
inline qor::MaskImage digit_strip(std::uint64_t width, std::uint64_t height) {
    qor::MaskImage strip{width * 10, height, std::vector<std::uint8_t>(width * 10 * height, 0)};
    for (std::uint64_t d = 0; d < 10; ++d) strip.bytes[d * strip.width + d * width] = 255;
    return strip;
}

// A panel that repaints black under whatever it redraws, as the editor's
// panels restore their background image, so pixels a widget stops
// drawing go dark again.
struct BlackPanel : Morvane::WidgetContainer {
    BlackPanel(qor::Editor& editor, std::int32_t width, std::int32_t height)
        : Morvane::WidgetContainer(editor, 0, 0, width, height) {
        background = [](qor::Canvas canvas, std::int32_t, std::int32_t, std::int32_t x, std::int32_t y,
                        std::int32_t w, std::int32_t h) { qor::fill_rect(canvas, {x, y, x + w, y + h}, 0xFF000000); };
    }
};

struct TooltipCall {
    float value;
    int x;
    int y;
    bool operator==(const TooltipCall&) const = default;
};

// Remembers every call of the callbacks it hands out.
struct Recorder {
    int changes = 0;
    int right_clicks = 0;
    int leaves = 0;
    std::vector<unsigned> drops;
    std::vector<TooltipCall> tooltips;

    Morvane::Callback change() { return [this] { ++changes; }; }
    Morvane::Callback right_click() { return [this] { ++right_clicks; }; }
    Morvane::Callback leave() { return [this] { ++leaves; }; }
    Morvane::DropCallback drop() { return [this](unsigned payload) { drops.push_back(payload); }; }
    Morvane::TooltipCallback tooltip() {
        return [this](float value, int x, int y) { tooltips.push_back({value, x, y}); };
    }
};

} // namespace widget_test
