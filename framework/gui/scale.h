#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "framework/gui/geometry.h"

// The editor's zoom: how many device pixels one layout pixel covers, as a
// whole percentage from a short list. Layout stays in 100 % units; drawing
// maps every edge to the device with one rounding rule, so neighbours that
// share an edge at 100 % share it at every scale (never a gap, never an
// overlap), and pointer positions map back exactly. Plain arithmetic, any
// thread.
namespace qor {

inline constexpr std::array<std::int32_t, 7> kScalePercents = {100, 125, 150, 175, 200, 250, 300};

class Scale {
public:
    constexpr Scale() = default;

    // The supported scale nearest to percent (ties go to the smaller), so a
    // host's 1.3 or a desktop's 144 dpi land on a step of the list.
    static constexpr Scale nearest(double percent) {
        std::int32_t best = kScalePercents.front();
        for (std::int32_t p : kScalePercents) {
            const double d = p - percent, b = best - percent;
            if ((d < 0 ? -d : d) < (b < 0 ? -b : b)) best = p;
        }
        return Scale(best);
    }
    // The scale with exactly this percentage, or nothing when it is not in the list.
    static constexpr std::optional<Scale> exactly(std::int32_t percent) {
        for (std::int32_t p : kScalePercents)
            if (p == percent) return Scale(p);
        return std::nullopt;
    }

    constexpr std::int32_t percent() const { return percent_; }
    constexpr double factor() const { return percent_ / 100.0; }

    // A layout coordinate (an edge) in device pixels, halves rounded up.
    constexpr std::int32_t to_device(std::int32_t layout) const {
        return floor_div(static_cast<std::int64_t>(layout) * percent_ + 50, 100);
    }
    // The layout pixel a device pixel lies in: the largest layout coordinate
    // whose edge is at or before it, so to_layout(to_device(x)) == x.
    constexpr std::int32_t to_layout(std::int32_t device) const {
        return floor_div(static_cast<std::int64_t>(device) * 100 + 49, percent_);
    }
    constexpr Rect to_device(const Rect& r) const {
        return {to_device(r.left), to_device(r.top), to_device(r.right), to_device(r.bottom)};
    }
    constexpr Point to_layout(Point device) const { return {to_layout(device.x), to_layout(device.y)}; }
    constexpr Size to_device(Size layout) const { return {to_device(layout.width), to_device(layout.height)}; }
    // The smallest layout rectangle that covers a device rectangle (for
    // turning a damaged device area into the controls to repaint).
    constexpr Rect covering_layout(const Rect& device) const {
        return {to_layout(device.left), to_layout(device.top), to_layout(device.right - 1) + 1,
                to_layout(device.bottom - 1) + 1};
    }

    constexpr bool operator==(const Scale&) const = default;

private:
    explicit constexpr Scale(std::int32_t percent) : percent_(percent) {}
    static constexpr std::int32_t floor_div(std::int64_t a, std::int64_t b) {
        const std::int64_t q = a / b;
        return static_cast<std::int32_t>((a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q);
    }

    std::int32_t percent_ = 100;
};

// The largest supported scale at which a layout of this size fits in
// available device pixels, or 100 % when even that does not fit: a host
// dragging the window's corner sees the editor grow and shrink in steps
// and never spill over the frame it offers.
constexpr Scale fitting_scale(Size layout, Size available) {
    Scale best = Scale::nearest(kScalePercents.front());
    for (std::int32_t p : kScalePercents) {
        const Scale s = *Scale::exactly(p);
        const Size device = s.to_device(layout);
        if (device.width <= available.width && device.height <= available.height) best = s;
    }
    return best;
}

} // namespace qor
