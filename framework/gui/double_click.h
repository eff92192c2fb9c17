#pragma once

#include <cstdint>

namespace qor {

// Turns presses into double clicks the way Win32's CS_DBLCLKS class style
// does, for platforms that report only presses: a press of the same button
// within the double-click time and distance of the previous press becomes a
// double click, unless that previous press was itself one (so a third click
// starts over).
class DoubleClickDetector {
public:
    struct Settings {
        std::uint32_t time_ms = 400;   // the desktops' usual default when they set none
        std::int32_t distance = 5;     // pixels either way
    };

    void configure(const Settings& settings) { settings_ = settings; }
    const Settings& settings() const { return settings_; }

    // A press of button at (x, y) at time (milliseconds, wrapping around);
    // true when it completes a double click.
    bool press(int button, std::int32_t x, std::int32_t y, std::uint32_t time);
    void reset() { armed_ = false; }

private:
    Settings settings_;
    bool armed_ = false;   // the previous press may start a double click
    int button_ = 0;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::uint32_t time_ = 0;
};

} // namespace qor
