#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "widgets/common/device_path.h"
#include "widgets/displays/filter_responses.h"

namespace Morvane {

// The magnitude responses of two filters over 20 Hz ... 20 kHz on a
// logarithmic frequency axis and a linear decibel axis: each channel an
// area between its curve and the 0 dB line, with the curve stroked on top.
// The shapes are rebuilt only after a channel changed; repaints re-render
// the cached cells. Room for the outlines of every filter but the combs and
// of responses that rise and fall as much is made at construction, so
// following them never touches the heap. The outlines are rasterised at
// the zoom of the canvas drawn into; a new zoom rebuilds them (and makes
// room for them once).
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
    // default colours. The first comb filter a channel shows makes room for
    // the outlines of its teeth.
    void set_filter(int channel, int type, double cutoff_hz, double resonance);
    // Any response (s = j f, f in Hz): with curve and fill colours both are shown; with only a
    // curve colour the fill is hidden; with neither the defaults are used
    // and both are shown.
    void set_response(int channel, FilterResponse response, std::optional<std::uint32_t> curve = {},
                      std::optional<std::uint32_t> fill = {});
    // A hidden channel draws neither its fill nor its curve.
    void set_channel_shown(int channel, bool shown);
    bool channel_shown(int channel) const;

    // The scale drawn between the areas and the curves, so it shows through
    // both: a line at 100 Hz, 1 kHz and 10 kHz and every db_step decibels,
    // labelled in the font. Without one (no font) nothing is drawn.
    struct Scale {
        const qor::BitmapFont* font = nullptr;
        std::uint32_t line = 0;
        std::uint32_t label = 0;
        int db_step = 0;
    };
    void set_scale(const Scale& scale);

    // The frequency of sample n, in Hz.
    static double sample_frequency(int n);
    // Where f lies on the frequency axis, in pixels from the left.
    double x_of(double hz) const;
    // Where a level lies on the decibel axis, in pixels from the top.
    double y_of(double db) const;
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
        bool comb_room = false;   // room made for the outlines of a comb
    };

    // Null for a channel number other than 0 and 1.
    Channel* find(int channel);
    void draw_scale(const qor::Canvas& canvas, const qor::Rect& clip) const;
    // Label text whose capitals start at cap_top, kept inside clip.
    void text_at(const qor::Canvas& canvas, const qor::Rect& clip, std::int32_t x, std::int32_t cap_top,
                 std::string_view text) const;
    void changed(Channel& channel);
    void rebuild(Channel& channel);
    void make_room(Channel& channel, int swings);
    // Takes the map of the canvas drawn into; a new one rebuilds every channel.
    void follow(const DeviceMap& map);

    std::array<Channel, kChannels> channels_;
    qor::Stroker stroker_;   // shared by the rebuilds, so its buffers are reused
    DeviceMap map_;          // the outlines' device pixels
    Scale scale_;
    int min_db_;
    int max_db_;
};

} // namespace Morvane
