#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "framework/gui/control.h"
#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "widgets/displays/filter_responses.h"

namespace Morvane {

// The magnitude responses of two filters over 20 Hz ... 20 kHz on a
// logarithmic frequency axis and a linear decibel axis: each channel an
// area between its curve and the 0 dB line, with the curve stroked on top.
// The shapes are rebuilt only after a channel changed; repaints re-render
// the cached cells.
class FilterGraph : public qor::Control {
public:
    static constexpr int kChannels = 2;
    static constexpr int kSamples = 129;   // 20 Hz at the left edge, the last one past the right
    static constexpr std::uint32_t kDefaultFill = 0xFF212C31;
    static constexpr std::uint32_t kDefaultCurve = 0xFF5FE3D8;
    // Magnitudes are limited to +40 ... -80 dB.
    static constexpr double kMaxMagnitude = 100.0;
    static constexpr double kMinMagnitude = 1e-4;

    FilterGraph(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                int min_db, int max_db);

    // A filter of type 0 ... 9 at cutoff_hz with resonance 0 ... 1, in the
    // default colours.
    void set_filter(int channel, int type, double cutoff_hz, double resonance);
    // Any response (s = j f, f in Hz): with curve and fill colours both are shown; with only a
    // curve colour the fill is hidden; with neither the defaults are used
    // and both are shown.
    void set_response(int channel, FilterResponse response, std::optional<std::uint32_t> curve = {},
                      std::optional<std::uint32_t> fill = {});
    // A hidden channel draws neither its fill nor its curve.
    void set_channel_shown(int channel, bool shown);
    bool channel_shown(int channel) const;

    // The frequency of sample n, in Hz.
    static double sample_frequency(int n);
    // The magnitude of sample n of a channel after limiting, in dB; rebuilds
    // the channel first when it changed. NaN for a channel or sample that
    // does not exist.
    double sampled_db(int channel, int n);

    void draw(qor::Canvas canvas, qor::Rect clip) override;

private:
    struct Channel {
        FilterResponse response;
        std::array<double, kSamples> db{};
        // The samples, then the two corners on the 0 dB line closing the area.
        std::array<qor::PathPoint, kSamples + 2> outline{};
        qor::Rasterizer fill;
        qor::Rasterizer curve;
        std::uint32_t fill_colour = kDefaultFill;
        std::uint32_t curve_colour = kDefaultCurve;
        bool fill_shown = false;
        bool curve_shown = false;
        bool shown = true;
        bool dirty = false;
    };

    // Null for a channel number other than 0 and 1.
    Channel* find(int channel);
    void changed(Channel& channel);
    void rebuild(Channel& channel);

    std::array<Channel, kChannels> channels_;
    qor::Stroker stroker_;   // shared by the rebuilds, so its buffers are reused
    int min_db_;
    int max_db_;
};

} // namespace Morvane
