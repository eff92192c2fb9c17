// The display widgets: the filter and equaliser responses and how the graph
// samples and draws them, the wave display, and the modulation source handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "framework/gui/images.h"
#include "gui_probe.h"
#include "widget_continuous_fixtures.h"
#include "widget_test_support.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/filter_responses.h"
#include "widgets/displays/wave_display.h"
#include "widgets/handles/mod_source_widget.h"
#include "widgets/headers/mod_header_widget.h"

namespace {

using namespace widget_test;
using Morvane::EqBand;
using Morvane::EqBandShape;
using Morvane::FilterGraph;

constexpr std::uint32_t kBlack = 0xFF000000;

double db_of(double magnitude) { return 20.0 * std::log10(magnitude); }

double magnitude_at(int type, double cutoff, double r, double f) {
    return std::abs(Morvane::filter_response(type, cutoff, r)({0.0, f}));
}

// At f = g every one-pole section is the same complex number: L = (1 - j)/2,
// P = (1 + j)/2, so P L = 1/2, L^2 = -j/2, P^2 = j/2 and L^4 = P^4 = -1/4.
// The magnitudes there follow by hand.
struct AtCutoff {
    const char* name;
    int type;
    double r;
    double k;                                   // the feedback r gives
    std::function<double(double k)> magnitude;  // |H(j g)|
};

const std::vector<AtCutoff>& cutoff_cases() {
    auto sk_low = [](double k) { return 0.5 / std::hypot(1.001 + k / 2, k / 2); };
    auto four_pole = [](double k) { return (1 + k / 2) / 4 / std::abs(1.001 - k / 4); };
    auto two_pole_band = [](double k) { return 0.5 / std::abs(1.001 - k / 2); };
    static const std::vector<AtCutoff> cases{
        {"SK Lowpass 2, r 0", 0, 0.0, 0.0, sk_low},
        {"SK Lowpass 2, r 0.5", 0, 0.5, 1.2, sk_low},
        {"SK Lowpass 2, r 1 (k limited)", 0, 1.0, 1.99, sk_low},
        {"MO Lowpass 4, r 0.5", 1, 0.5, 2.2, four_pole},
        {"MO Lowpass 4, r 1 (k limited)", 1, 1.0, 3.99, four_pole},
        {"SK Bandpass 2, r 0.25", 3, 0.25, 0.6, two_pole_band},
        {"SK Bandpass 2, r 0.9 (k limited)", 3, 0.9, 1.99, two_pole_band},
        {"MO Bandpass 4, r 0.5", 4, 0.5, 2.2, four_pole},
        {"SK Highpass 2, r 0.5", 5, 0.5, 1.2, two_pole_band},
        {"MO Highpass 4, r 0.75", 6, 0.75, 3.3, four_pole},
        {"Notch, r 0.25", 7, 0.25, -0.995, [](double) { return 0.0; }},
        {"Notch, r 1 (k limited)", 7, 1.0, 1.99, [](double) { return 0.0; }},
    };
    return cases;
}

TEST(FilterResponses, FeedbackAndMagnitudeAtTheCutoff) {
    for (const AtCutoff& c : cutoff_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Morvane::filter_feedback(c.type, c.r), c.k, 1e-12);
        EXPECT_NEAR(magnitude_at(c.type, 1000.0, c.r, 1000.0), c.magnitude(c.k), 1e-9);
    }
    // The acid ladder and the combs have their own feedback ranges.
    EXPECT_NEAR(Morvane::filter_feedback(2, 0.5), 2.2, 1e-12);
    EXPECT_NEAR(Morvane::filter_feedback(8, 0.4), 0.4, 1e-12);
    EXPECT_NEAR(Morvane::filter_feedback(9, 1.0), 0.99, 1e-12);
}

// Far from the cutoff a filter tends to a level or a slope per octave.
struct FarCase {
    const char* name;
    int type;
    double r;
    double f;            // the first frequency, for a cutoff of 1 kHz
    double level_db;     // |H| at f, or NaN to skip
    double octave_db;    // from f to 2 f
    double tolerance_db;
};

TEST(FilterResponses, LevelsAndSlopesFarFromTheCutoff) {
    const double nan = std::nan("");
    const double unity = db_of(1 / 1.001);
    const FarCase cases[] = {
        {"SK Lowpass 2 passes below", 0, 0.0, 1.0, unity, 0.0, 1e-4},
        {"SK Lowpass 2 falls 12 dB/oct", 0, 0.0, 1e5, nan, -12.04, 0.02},
        {"MO Lowpass 4 passes below", 1, 0.0, 1.0, unity, 0.0, 1e-4},
        {"MO Lowpass 4 falls 24 dB/oct", 1, 0.5, 1e5, nan, -24.08, 0.02},
        {"Acid Lowpass 4 at DC", 2, 0.5, 0.01, db_of((1 + 1.1) / (1.001 + 2.2)), 0.0, 1e-4},
        {"Acid Lowpass 4 falls 24 dB/oct", 2, 0.5, 1e7, nan, -24.08, 0.02},
        {"SK Bandpass 2 rises 6 dB/oct", 3, 0.5, 0.1, nan, 6.02, 0.02},
        {"SK Bandpass 2 falls 6 dB/oct", 3, 0.5, 1e6, nan, -6.02, 0.02},
        {"MO Bandpass 4 rises 12 dB/oct", 4, 0.5, 0.1, nan, 12.04, 0.02},
        {"MO Bandpass 4 falls 12 dB/oct", 4, 0.5, 1e6, nan, -12.04, 0.02},
        {"SK Highpass 2 rises 12 dB/oct", 5, 0.5, 0.1, nan, 12.04, 0.02},
        {"SK Highpass 2 passes above", 5, 0.0, 1e7, unity, 0.0, 1e-4},
        {"MO Highpass 4 rises 24 dB/oct", 6, 0.5, 0.1, nan, 24.08, 0.02},
        {"MO Highpass 4 passes above", 6, 0.0, 1e7, unity, 0.0, 1e-4},
        {"Notch passes below", 7, 0.5, 0.1, unity, 0.0, 1e-3},
        {"Notch passes above", 7, 0.5, 1e7, unity, 0.0, 1e-3},
    };
    for (const FarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double at = db_of(magnitude_at(c.type, 1000.0, c.r, c.f));
        const double octave = db_of(magnitude_at(c.type, 1000.0, c.r, 2 * c.f));
        if (!std::isnan(c.level_db)) {
            EXPECT_NEAR(at, c.level_db, c.tolerance_db);
        }
        EXPECT_NEAR(octave - at, c.octave_db, c.tolerance_db);
    }
}

TEST(FilterResponses, CombsPeakAndCancelAtMultiplesOfTheirFrequency) {
    const double g = 440.0;
    for (double r : {0.0, 0.5, 1.0}) {
        const double k = std::min(0.99, r);
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE("r " + std::to_string(r) + ", harmonic " + std::to_string(n));
            // The delay is one at whole multiples and minus one halfway between.
            EXPECT_NEAR(magnitude_at(8, g, r, n * g), 1.4 / (1 - k), 1e-6);
            EXPECT_NEAR(magnitude_at(8, g, r, (n - 0.5) * g), 0.0, 1e-9);
            EXPECT_NEAR(magnitude_at(9, g, r, n * g), 0.0, 1e-9);
            EXPECT_NEAR(magnitude_at(9, g, r, (n - 0.5) * g), 1.4 / (1 - k), 1e-6);
        }
    }
}

// G = 10^(gain / 40). A peaking band reaches G^2 (its gain) at f0; a shelf
// passes G there (half its gain in dB), G^2 far on its side and 1 on the other.
TEST(FilterResponses, EqualiserBandsReachTheirGain) {
    struct Case {
        EqBandShape shape;
        double k;
        double gain_db;
        double at_f0_db, far_below_db, far_above_db;
    };
    const Case cases[] = {
        {EqBandShape::Peaking, 0.1, 12.0, 12.0, 0.0, 0.0},
        {EqBandShape::Peaking, 4.0, -18.0, -18.0, 0.0, 0.0},
        {EqBandShape::LowShelf, 1.4, 9.0, 4.5, 9.0, 0.0},
        {EqBandShape::LowShelf, 0.1, -15.0, -7.5, -15.0, 0.0},
        {EqBandShape::HighShelf, 1.4, 9.0, 4.5, 0.0, 9.0},
        {EqBandShape::HighShelf, 3.0, -24.0, -12.0, 0.0, -24.0},
    };
    const double f0 = 1200.0;
    for (const Case& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(static_cast<int>(c.shape)) + ", gain " + std::to_string(c.gain_db));
        const EqBand band{c.shape, f0, c.k, std::pow(10.0, c.gain_db / 40.0)};
        auto db_at = [&](double f) { return db_of(std::abs(Morvane::eq_band_response(band, {0.0, f}))); };
        EXPECT_NEAR(db_at(f0), c.at_f0_db, 1e-9);
        EXPECT_NEAR(db_at(f0 / 1e4), c.far_below_db, 0.01);
        EXPECT_NEAR(db_at(f0 * 1e4), c.far_above_db, 0.01);
    }
}

TEST(FilterGraphSampling, SamplesSpanTwentyHertzToTwentyKilohertz) {
    EXPECT_DOUBLE_EQ(FilterGraph::sample_frequency(0), 20.0);
    EXPECT_NEAR(FilterGraph::sample_frequency(127), 20000.0, 20.0);
    for (int n : {1, 50, 128})
        EXPECT_NEAR(FilterGraph::sample_frequency(n) / FilterGraph::sample_frequency(n - 1), 1.0558982, 1e-12);
}

// Each filter case of the table, tuned so its cutoff falls on sample 60,
// reads there as computed by hand; a notch hits the -80 dB floor.
TEST(FilterGraphSampling, GraphReadsTheResponseAtItsSamples) {
    Bench bench;
    FilterGraph graph(bench.editor, 0, 0, 230, 114, -60, 20);
    bench.add(graph);
    const double g = FilterGraph::sample_frequency(60);
    for (const AtCutoff& c : cutoff_cases()) {
        SCOPED_TRACE(c.name);
        graph.set_filter(1, c.type, g, c.r);
        const double expected = std::clamp(c.magnitude(c.k), 1e-4, 100.0);
        EXPECT_NEAR(graph.sampled_db(1, 60), db_of(expected), 1e-6);
    }
    // Sample 0 is 20 Hz: an open lowpass there is 1 / (1.001 (1 + u^2)), u = 20 / g.
    graph.set_filter(0, 0, g, 0.0);
    const double u = 20.0 / g;
    EXPECT_NEAR(graph.sampled_db(0, 0), db_of(1 / (1.001 * (1 + u * u))), 1e-9);
}

TEST(FilterGraphSampling, MagnitudesAreLimitedToPlusFortyAndMinusEightyDecibels) {
    Bench bench;
    FilterGraph graph(bench.editor, 0, 0, 230, 114, -80, 40);
    bench.add(graph);
    struct Case {
        std::complex<double> h;
        double db;
    };
    const Case cases[] = {{{1e3, 0.0}, 40.0}, {{0.0, -150.0}, 40.0}, {{99.0, 0.0}, db_of(99.0)},
                          {{1e-6, 0.0}, -80.0}, {{0.0, 0.0}, -80.0}, {{std::nan(""), 0.0}, -80.0}};
    for (const Case& c : cases) {
        graph.set_response(0, [h = c.h](std::complex<double>) { return h; });
        for (int n : {0, 64, 128}) EXPECT_NEAR(graph.sampled_db(0, n), c.db, 1e-9) << std::abs(c.h);
    }
}

// A 127-pixel graph over -60 ... +30 dB, 90 pixels high: 20 pixels per 20 dB
// and 0 dB on row 30; a flat response of -20 dB lies on row 50, so its
// 2-pixel curve covers rows 49 and 50 and its area rows 30 ... 49.
struct GraphPixels : ::testing::Test {
    static constexpr std::int32_t kX = 10, kY = 10, kW = 127, kH = 90;
    static constexpr std::int32_t kColumn = kX + 60;
    static Morvane::FilterResponse flat(double db) {
        return [m = std::pow(10.0, db / 20.0)](std::complex<double>) { return std::complex<double>{m, 0.0}; };
    }
    std::uint32_t at(std::int32_t row) { return bench.pixel(kColumn, kY + row); }

    Bench bench{200, 200};
    BlackPanel panel{bench.editor, 200, 200};
    FilterGraph graph{bench.editor, kX, kY, kW, kH, -60, 30};
    GraphPixels() {
        bench.add(panel);
        panel.add(graph);
    }
};

TEST_F(GraphPixels, AreaReachesTheZeroLineAndTheCurveLiesOnTheResponse) {
    graph.set_response(0, flat(-20.0));
    EXPECT_EQ(at(28), kBlack);
    EXPECT_EQ(at(31), FilterGraph::kDefaultFill);
    EXPECT_EQ(at(47), FilterGraph::kDefaultFill);
    EXPECT_EQ(at(49), FilterGraph::kDefaultCurve);
    EXPECT_EQ(at(50), FilterGraph::kDefaultCurve);
    EXPECT_EQ(at(53), kBlack);

    // A boost fills downwards from the curve to the 0 dB line.
    graph.set_response(0, flat(20.0));
    EXPECT_EQ(at(8), kBlack);
    EXPECT_EQ(at(9), FilterGraph::kDefaultCurve);
    EXPECT_EQ(at(20), FilterGraph::kDefaultFill);
    EXPECT_EQ(at(32), kBlack);
}

// Over -100 ... +60 dB in 160 rows (20 rows per 20 dB) both limits are in
// view: +40 dB on row 20 and -80 dB on row 140, 0 dB on row 60.
// A repaint of part of the graph leaves the rest as it was: the area must
// not be laid again over the curve outside the repainted part.
TEST_F(GraphPixels, PartialRepaintKeepsTheCurveOutsideIt) {
    graph.set_response(0, flat(-20.0));
    ASSERT_EQ(at(49), FilterGraph::kDefaultCurve);
    bench.editor.paint({kX, kY, kX + 20, kY + kH});
    const std::uint32_t* pixels = bench.editor.pixels();
    EXPECT_EQ(pixels[static_cast<std::size_t>(kY + 49) * bench.editor.width + kColumn], FilterGraph::kDefaultCurve);
    EXPECT_EQ(pixels[static_cast<std::size_t>(kY + 49) * bench.editor.width + kX + 5], FilterGraph::kDefaultCurve);
}

TEST_F(GraphPixels, ResponsesBeyondTheLimitsAreDrawnAtTheLimits) {
    FilterGraph wide(bench.editor, kX, kY, kW, 160, -100, 60);
    panel.add(wide);
    struct Case {
        double db;
        std::int32_t curve_row;   // the upper of the curve's two rows
    };
    for (const Case& c : {Case{30.0, 29}, Case{40.0, 19}, Case{90.0, 19}, Case{-70.0, 129}, Case{-80.0, 139},
                          Case{-300.0, 139}}) {
        SCOPED_TRACE(c.db);
        wide.set_response(0, flat(c.db));
        EXPECT_EQ(at(c.curve_row - 2), c.curve_row < 60 ? kBlack : FilterGraph::kDefaultFill);
        EXPECT_EQ(at(c.curve_row), FilterGraph::kDefaultCurve);
        EXPECT_EQ(at(c.curve_row + 1), FilterGraph::kDefaultCurve);
        EXPECT_EQ(at(c.curve_row + 3), c.curve_row < 60 ? FilterGraph::kDefaultFill : kBlack);
    }
}

TEST_F(GraphPixels, NothingIsDrawnPastTheRightEdge) {
    graph.set_response(0, flat(-20.0));
    graph.set_response(1, flat(10.0), 0xFFFFFFFF, 0xFF808080);
    EXPECT_EQ(bench.pixel(kX + kW - 1, kY + 40), FilterGraph::kDefaultFill);
    for (std::int32_t x = kX + kW; x < kX + kW + 4; ++x)
        for (std::int32_t y = 0; y < 200; ++y) ASSERT_EQ(bench.pixel(x, y), kBlack) << x << ", " << y;
}

// Both areas go down before either curve, so a curve is never hidden by the
// other channel's area; a curve colour alone leaves the area out.
TEST_F(GraphPixels, PaintOrderColoursAndHiddenChannels) {
    // Each colour is at least the one it lands on in every channel, so a full
    // coverage leaves it exact.
    constexpr std::uint32_t kCurve1 = 0xFFF0F0F0, kFill1 = 0xFF202020;
    constexpr std::uint32_t kCurve2 = 0xFFE0C060, kFill2 = 0xFF304060;
    graph.set_response(0, flat(-10.0), kCurve1, kFill1);   // curve on rows 39, 40
    graph.set_response(1, flat(-20.0), kCurve2, kFill2);   // curve on rows 49, 50
    EXPECT_EQ(at(35), kFill2);
    EXPECT_EQ(at(39), kCurve1);
    EXPECT_EQ(at(45), kFill2);
    EXPECT_EQ(at(49), kCurve2);

    graph.set_response(1, flat(-20.0), kCurve2);
    EXPECT_EQ(at(35), kFill1);
    EXPECT_EQ(at(45), kBlack);
    EXPECT_EQ(at(49), kCurve2);

    graph.set_channel_shown(0, false);
    EXPECT_EQ(at(35), kBlack);
    EXPECT_EQ(at(39), kBlack);
    EXPECT_EQ(at(49), kCurve2);
    graph.set_channel_shown(1, false);
    for (std::int32_t row = 0; row < kH; ++row) ASSERT_EQ(at(row), kBlack) << row;

    // Showing it again draws the change made while it was hidden.
    graph.set_filter(0, 0, 15000.0, 0.0);
    graph.set_channel_shown(0, true);
    EXPECT_EQ(at(30), FilterGraph::kDefaultCurve);   // a lowpass's passband lies on the 0 dB line
}

// A table of 2048 whose every entry but the sampled ones is out of range,
// so reading the wrong entries shows.
std::vector<float> marked_table(const std::function<float(int)>& sample) {
    std::vector<float> table(2048, 7.0f);
    for (int i = 0; i < 64; ++i) table[static_cast<std::size_t>(32 * i + 16)] = sample(i);
    return table;
}

// 126 x 50: point i at x = 2 i, the middle on row 25, 23 rows of swing.
struct WaveBench : ::testing::Test {
    static constexpr std::int32_t kW = 126, kH = 50;
    static constexpr std::uint32_t kId = 9;
    // The icon square sits at (51, 13); a 23 x 21 icon in it at (51, 14).
    static constexpr qor::Point kIcon{51, 14};

    qor::MaskImage untoggled = solid_mask(23, 21);
    qor::MaskImage toggled{23, 21, std::vector<std::uint8_t>(23 * 21, 0)};
    Bench bench{200, 100};
    BlackPanel panel{bench.editor, 200, 100};
    Morvane::WaveDisplay wave{kId, bench.editor, 0, 0, kW, kH, untoggled.view(), toggled.view()};

    WaveBench() {
        toggled.bytes.back() = 255;   // only the icon's bottom-right pixel
        bench.add(panel);
        panel.add(wave);
    }
};

TEST_F(WaveBench, RowsComeFromTheMiddleOfEachStretchOfTheTable) {
    wave.set_wave(marked_table([](int i) { return static_cast<float>(i - 32) / 32.0f; }), false);
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(wave.row(i), 25.0f - static_cast<float>(i - 32) / 32.0f * 23.0f) << i;
}

TEST_F(WaveBench, AreaAndLineColoursFollowEnabledAndToggled) {
    struct Case {
        bool enabled, toggled;
        std::uint32_t area, line;
    };
    const Case cases[] = {{true, false, 0xFF212C31, 0xFF5FE3D8}, {false, false, 0xFF26272A, 0xFF62666D},
                          {true, true, 0xFF5FE3D8, 0xFF5FE3D8}, {false, true, 0xFF62666D, 0xFF62666D}};
    // A flat wave of 0.5 on row 13.5: the line covers row 13, the area rows 13 ... 24.
    wave.set_wave(marked_table([](int) { return 0.5f; }), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.toggled));
        wave.set_enabled(c.enabled);
        wave.set_toggled(c.toggled);
        EXPECT_EQ(bench.pixel(40, 11), kBlack);
        EXPECT_EQ(bench.pixel(40, 13), c.line);
        EXPECT_EQ(bench.pixel(40, 20), c.area);
        EXPECT_EQ(bench.pixel(40, 27), kBlack);
    }
    EXPECT_TRUE(bench.editor.take_changed().empty());
}

TEST_F(WaveBench, ClickTogglesOnlyWhenClickableAndEnabled) {
    struct Case {
        bool clickable, enabled, toggles;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                          Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.clickable) + std::to_string(c.enabled));
        wave.clear_toggle();
        wave.set_wave(marked_table([](int) { return 0.0f; }), c.clickable);
        wave.set_enabled(c.enabled);
        bench.click(30, 30, kRight);
        EXPECT_EQ(wave.toggled(), c.toggles);
        const std::vector<std::uint32_t> reported =
            c.toggles ? std::vector<std::uint32_t>{kId} : std::vector<std::uint32_t>{};
        EXPECT_EQ(bench.editor.take_changed(), reported);
        if (c.toggles) {
            bench.click(30, 30);
            EXPECT_FALSE(wave.toggled());
            EXPECT_EQ(bench.editor.take_changed(), std::vector<std::uint32_t>{kId});
        }
    }
}

TEST_F(WaveBench, HoverShowsTheIconOfTheStateOnlyWhenClickableAndEnabled) {
    const std::uint32_t lit = 0xFF5FE3D8;
    // The area spans rows 25 ... 45, under the lower half of the square.
    const qor::Point in_square{kIcon.x + 1, 30};
    wave.set_wave(marked_table([](int) { return -0.9f; }), true);
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), 0xFF212C31);
    bench.editor.mouse_move(60, 30, kNoKeys);
    ASSERT_TRUE(wave.hovered());
    // Untoggled: the solid icon, centred in the black square.
    EXPECT_EQ(bench.pixel(kIcon.x, kIcon.y - 1), kBlack);
    EXPECT_EQ(bench.pixel(kIcon.x, kIcon.y), lit);
    EXPECT_EQ(bench.pixel(kIcon.x + 22, kIcon.y + 20), lit);
    EXPECT_EQ(bench.pixel(kIcon.x + 23, kIcon.y), kBlack);
    EXPECT_EQ(bench.pixel(kIcon.x + 22, kIcon.y + 22), kBlack);
    // Toggled: only its bottom-right pixel.
    wave.set_toggled(true);
    EXPECT_EQ(bench.pixel(kIcon.x, kIcon.y), kBlack);
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), kBlack);
    EXPECT_EQ(bench.pixel(kIcon.x + 22, kIcon.y + 20), lit);

    wave.set_enabled(false);
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), 0xFF62666D);
    wave.set_enabled(true);
    wave.set_wave(marked_table([](int) { return -0.9f; }), false);
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), lit);
    wave.set_wave(marked_table([](int) { return -0.9f; }), true);
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), kBlack);
    bench.editor.mouse_move(150, 80, kNoKeys);
    EXPECT_FALSE(wave.hovered());
    EXPECT_EQ(bench.pixel(in_square.x, in_square.y), lit);
}

// Samples no oscillator should make still draw: a wave beyond the widget
// runs off its edge, a sample that is no number sits on the middle line, and
// the rest of the wave looks as it would without them.
TEST_F(WaveBench, SamplesFarOutOfRangeOrNotNumbersRunOffTheEdge) {
    constexpr int kOdd = 10;   // at x = 20
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        int edge_row;   // a row at the widget's edge the wave reaches at the odd point, or -1
    };
    const Case cases[] = {{1e5f, 0},  {-1e5f, kH - 1}, {inf, 0}, {-inf, kH - 1}, {3.4e38f, 0},
                          {-3.4e38f, kH - 1}, {std::nanf(""), -1}};
    auto wave_with = [](float odd) {
        return marked_table([odd](int i) { return i == kOdd ? odd : 0.5f * std::sin(static_cast<float>(i) * 0.2f); });
    };
    auto widget_pixels = [this] {
        bench.pixel(0, 0);
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x) out.push_back(bench.editor.pixels()[static_cast<std::size_t>(y) * 200 + x]);
        return out;
    };
    wave.set_wave(wave_with(0.0f), false);
    const std::vector<std::uint32_t> on_middle = widget_pixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        wave.set_wave(wave_with(c.sample), false);
        const std::vector<std::uint32_t> drawn = widget_pixels();
        if (c.edge_row < 0) {
            EXPECT_EQ(drawn, on_middle);
            continue;
        }
        EXPECT_NE(drawn[static_cast<std::size_t>(c.edge_row * kW + 2 * kOdd)], kBlack);
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x) {
                if (std::abs(x - 2 * kOdd) < 4) continue;
                ASSERT_EQ(drawn[static_cast<std::size_t>(y * kW + x)], on_middle[static_cast<std::size_t>(y * kW + x)])
                    << x << "," << y;
            }
    }
}

// An 11-frame strip of 16 x 16 frames; frame f lights its own column f on
// rows 1 ... 15, so the frame shown and the drag image's origin can be read.
qor::MaskImage source_strip() {
    qor::MaskImage strip{176, 16, std::vector<std::uint8_t>(176 * 16, 0)};
    for (std::size_t f = 0; f < 11; ++f)
        for (std::size_t y = 1; y < 16; ++y) strip.bytes[y * 176 + f * 16 + f] = 255;
    return strip;
}

struct SourceBench : ::testing::Test {
    static constexpr std::int32_t kX = 20, kY = 30;
    static constexpr std::uint32_t kPayload = 77;
    static constexpr std::uint32_t kIcon = Morvane::ModSourceWidget::kIconColour;

    // The lit column of the frame on screen, or -1.
    int frame_shown() {
        int found = -1;
        for (int column = 0; column < 16; ++column)
            if (bench.pixel(kX + column, kY + 5) == kIcon) found = found < 0 ? column : 99;
        return found;
    }

    qor::MaskImage strip = source_strip();
    Bench bench{200, 100};
    BlackPanel panel{bench.editor, 200, 100};
    Morvane::ModSourceWidget source{bench.editor, kX, kY, strip.view(), kPayload};
    gui_test::EventLog log;
    gui_test::Probe target{bench.editor, "target", 120, 40, 40, 40, 0xFF202020, log};
    int clicks = 0;

    SourceBench() {
        bench.add(panel);
        panel.add(source);
        panel.add(target);
        source.click_callback = [this] { ++clicks; };
    }
};

TEST_F(SourceBench, ShowsItsStateAndTheGripUnderThePointer) {
    EXPECT_EQ(source.width(), 16);
    EXPECT_EQ(source.height(), 16);
    for (int state : {0, 3, 10}) {
        source.set_state(state);
        EXPECT_EQ(frame_shown(), state);
        EXPECT_EQ(bench.pixel(kX + state, kY), kBlack);   // row 0 is dark in every frame
    }
    bench.editor.mouse_move(kX + 8, kY + 8, kNoKeys);
    EXPECT_TRUE(source.hovered());
    EXPECT_EQ(frame_shown(), 0);
    bench.editor.mouse_move(100, 10, kNoKeys);
    EXPECT_FALSE(source.hovered());
    EXPECT_EQ(frame_shown(), 10);
}

TEST_F(SourceBench, PressStartsADragThatDropsItsPayloadOnTheTarget) {
    source.set_state(4);
    bench.editor.mouse_down(kX + 8, kY + 8, kLeft);
    ASSERT_TRUE(bench.editor.dragging());
    EXPECT_EQ(bench.editor.drag_payload(), kPayload);
    bench.editor.mouse_move(140, 60, kNoKeys);
    // The 15 x 14 image is centred on the pointer; its first column is the
    // grip's lit column from the strip's second row on.
    const qor::Point corner{140 - 7, 60 - 7};
    EXPECT_EQ(bench.pixel(corner.x, corner.y), bench.editor.kDragColour);
    EXPECT_EQ(bench.pixel(corner.x, corner.y + 13), bench.editor.kDragColour);
    EXPECT_NE(bench.pixel(corner.x, corner.y + 14), bench.editor.kDragColour);
    EXPECT_NE(bench.pixel(corner.x + 1, corner.y), bench.editor.kDragColour);
    bench.editor.mouse_up(140, 60);
    EXPECT_FALSE(bench.editor.dragging());
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "target drop 77"), 1);
    EXPECT_EQ(clicks, 0);   // released elsewhere: no click
}

TEST_F(SourceBench, ReleaseOnItselfClicksUnlessTheStateIsZero) {
    struct Case {
        int state;
        int clicks;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{10, 1}}) {
        clicks = 0;
        source.set_state(c.state);
        bench.click(kX + 4, kY + 4);
        EXPECT_EQ(clicks, c.clicks) << c.state;
        EXPECT_FALSE(bench.editor.dragging());
    }
}

// A header whose strips lie inside larger, fully lit images: a frame read
// from outside a strip shows as a solid block.
struct HeaderBench : ::testing::Test {
    static constexpr std::uint32_t kIdleFill = 0xFF314047, kIdleIcon = 0xFF98AEB2;
    static constexpr qor::Point kSource{162 - 6 - 16, 4};   // 6 pixels from the right, centred
    static constexpr qor::Point kLabel{24, 7};

    // The source strip of source_strip() with a lit strip either side; the
    // type labels, five of 10 rows (label t lights its column t), with lit
    // rows above and below.
    qor::MaskImage sources{3 * 176, 16, std::vector<std::uint8_t>(3 * 176 * 16, 255)};
    qor::MaskImage labels{8, 90, std::vector<std::uint8_t>(8 * 90, 255)};
    Bench bench{200, 60};
    BlackPanel panel{bench.editor, 200, 60};
    std::unique_ptr<Morvane::ModHeaderWidget> header;

    HeaderBench() {
        const qor::MaskImage strip = source_strip();
        for (std::size_t y = 0; y < 16; ++y)
            std::copy_n(strip.bytes.begin() + static_cast<std::ptrdiff_t>(y * 176), 176,
                        sources.bytes.begin() + static_cast<std::ptrdiff_t>(y * 3 * 176 + 176));
        for (std::size_t y = 20; y < 70; ++y)
            for (std::size_t x = 0; x < 8; ++x) labels.bytes[y * 8 + x] = x == (y - 20) / 10 ? 255 : 0;
        const Morvane::ModHeaderWidget::Strips strips{{labels.bytes.data() + 20 * 8, 8, 50, 8},
                                                      {sources.bytes.data() + 176, 176, 16, 3 * 176}, {}, {}};
        header = std::make_unique<Morvane::ModHeaderWidget>(111, bench.editor, strips, 0, 4, 0, 0);
        bench.add(panel);
        panel.add(*header);
    }
    // The columns of a block lit in the icon colour on one of its rows.
    std::vector<int> lit(qor::Point at, int width, int row) {
        std::vector<int> columns;
        for (int x = 0; x < width; ++x)
            if (bench.pixel(at.x + x, at.y + row) == kIdleIcon) columns.push_back(x);
        return columns;
    }
};

TEST_F(HeaderBench, ShowsOnlyFramesItsStripsHold) {
    struct SourceCase {
        int state;
        int frame;
    };
    for (const SourceCase& c : {SourceCase{0, 0}, SourceCase{4, 4}, SourceCase{10, 10}, SourceCase{11, 10},
                                SourceCase{200, 10}, SourceCase{-3, 0}}) {
        SCOPED_TRACE("source state " + std::to_string(c.state));
        header->set_source_state(c.state);
        EXPECT_EQ(lit(kSource, 16, 8), std::vector<int>{c.frame});
        EXPECT_EQ(bench.pixel(kSource.x + c.frame, kSource.y), kIdleFill);
    }
    struct TypeCase {
        int type;
        std::vector<int> columns;
    };
    for (const TypeCase& c : {TypeCase{0, {0}}, TypeCase{4, {4}}, TypeCase{5, {}}, TypeCase{-1, {}}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        header->set_selected_type(c.type);
        EXPECT_EQ(lit(kLabel, 8, 5), c.columns);
    }
}

} // namespace
