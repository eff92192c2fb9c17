// Widgets at a zoom: shapes are rasterised at the device's own resolution,
// so a picture drawn at 200 % or 300 % and reduced to the 100 % size is
// close to the 100 % picture while its edges are not enlarged layout pixels;
// the cells a widget keeps follow the zoom of the canvas it draws into.
// MORVANE_TEST_PICTURES names a folder to write the pictures into, to look at.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/view_parts.h"
#include "widget_continuous_fixtures.h"
#include "widgets/common/device_path.h"
#include "widgets/common/display_text.h"
#include "widgets/displays/filter_graph.h"
#include "widgets/displays/wave_display.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/painters/panel_painter.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

qor::Scale zoom(std::int32_t percent) { return *qor::Scale::exactly(percent); }

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    int channel(std::int32_t x, std::int32_t y, int c) const {
        return static_cast<int>(pixels[static_cast<std::size_t>(y * width + x)] >> (8 * c) & 0xFF);
    }
};

// The control drawn whole on black into a canvas of its device size at the zoom.
Picture draw_at(qor::Control& control, qor::Scale scale, qor::Point origin = {}) {
    Picture p;
    p.width = scale.to_device(origin.x + control.width()) - scale.to_device(origin.x);
    p.height = scale.to_device(origin.y + control.height()) - scale.to_device(origin.y);
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), kBlack);
    control.draw({p.pixels.data(), p.width, p.height, p.width, scale, origin}, {0, 0, control.width(), control.height()});
    return p;
}

// Each k x k block of the picture averaged into one pixel.
Picture reduced(const Picture& p, std::int32_t k) {
    Picture r;
    r.width = p.width / k;
    r.height = p.height / k;
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x) {
            std::uint32_t out = 0xFF000000;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (std::int32_t j = 0; j < k; ++j)
                    for (std::int32_t i = 0; i < k; ++i) sum += p.channel(x * k + i, y * k + j, c);
                out |= static_cast<std::uint32_t>((sum + k * k / 2) / (k * k)) << (8 * c);
            }
            r.pixels.push_back(out);
        }
    return r;
}

// The mean difference of the colour channels, 0 ... 255.
double mean_difference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    for (std::int32_t y = 0; y < a.height; ++y)
        for (std::int32_t x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(a.channel(x, y, c) - b.channel(x, y, c));
    return sum / (3.0 * a.width * a.height);
}

// Of the k x k blocks that are not plain black, the share whose pixels
// differ: 0 for a picture that is a 100 % one enlarged.
double mixed_blocks(const Picture& p, std::int32_t k) {
    int drawn = 0, mixed = 0;
    for (std::int32_t y = 0; y + k <= p.height; y += k)
        for (std::int32_t x = 0; x + k <= p.width; x += k) {
            bool any = false, differ = false;
            const std::uint32_t first = p.pixels[static_cast<std::size_t>(y * p.width + x)];
            for (std::int32_t j = 0; j < k; ++j)
                for (std::int32_t i = 0; i < k; ++i) {
                    const std::uint32_t v = p.pixels[static_cast<std::size_t>((y + j) * p.width + x + i)];
                    any |= v != kBlack;
                    differ |= v != first;
                }
            drawn += any;
            mixed += differ;
        }
    return drawn > 0 ? static_cast<double>(mixed) / drawn : 0.0;
}

void keep(const Picture& p, const std::string& name) {
    const char* folder = std::getenv("MORVANE_TEST_PICTURES");
    if (!folder) return;
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t v : p.pixels)
        for (int c : {2, 1, 0}) rgb.push_back(static_cast<std::uint8_t>(v >> (8 * c)));
    stbi_write_png((std::string(folder) + "/" + name + ".png").c_str(), p.width, p.height, 3, rgb.data(), p.width * 3);
}

// One widget of each kind that draws shapes, made for a test editor. A
// widget with a skin image is made for one zoom, as the editor makes its
// widgets again at a new zoom; the others draw at any.
struct Shapes {
    qor::Editor editor{400, 300};
    std::vector<float> table = std::vector<float>(2048);
    qor::MaskImage blank;
    static bool needs_images(const std::string& kind) { return kind == "mod knob ring"; }
    std::unique_ptr<qor::Control> make(const std::string& kind, qor::Scale at = {}) {
        blank = widget_test::blank_strip(static_cast<std::uint64_t>(at.to_device(36)),
                                         static_cast<std::uint64_t>(at.to_device(36)), 1);
        blank.scale = at;
        if (kind == "wave display") {
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = static_cast<float>(std::sin(6.283185307179586 * i / 2048.0) * 0.6 +
                                              std::sin(6.283185307179586 * 5 * i / 2048.0) * 0.3);
            auto w = std::make_unique<Morvane::WaveDisplay>(1, editor, 0, 0, 120, 50, qor::MaskView{}, qor::MaskView{});
            w->set_wave(table, false);
            return w;
        }
        if (kind == "filter graph") {
            auto g = std::make_unique<Morvane::FilterGraph>(editor, 0, 0, 230, 114, -60, 20);
            g->set_filter(0, 0, 1200.0, 0.8);
            g->set_filter(1, 4, 300.0, 0.3);
            return g;
        }
        if (kind == "mod knob ring") {
            auto k = std::make_unique<Morvane::ModKnob>(1, editor, Morvane::Knob::Style{1, &blank, 0xFFFFFFFF}, 6, 6, -1.0);
            k->set_value(0.5);
            k->set_modulation_range(-0.35, 0.3);
            return k;
        }
        auto m = std::make_unique<Morvane::MsegEditor>(1, editor, qor::MaskView{}, 0, 0, 160, 80);
        m->set_points({{0.0f, 0.1f, 0.5f}, {0.3f, 0.9f, 0.85f}, {0.6f, 0.4f, 0.2f}, {1.0f, 0.0f, 0.5f}});
        return m;
    }
};

TEST(WidgetZoom, ShapesAtAZoomReduceToTheirPictureAt100AndAreDrawnAtTheDevice) {
    for (const char* kind : {"wave display", "filter graph", "mod knob ring", "mseg editor"}) {
        Shapes shapes;
        std::unique_ptr<qor::Control> widget = shapes.make(kind);
        const Picture normal = draw_at(*widget, zoom(100));
        keep(normal, std::string(kind) + " 100");
        for (std::int32_t percent : {200, 300}) {
            SCOPED_TRACE(std::string(kind) + " at " + std::to_string(percent) + " %");
            const std::int32_t k = percent / 100;
            if (Shapes::needs_images(kind)) widget = shapes.make(kind, zoom(percent));
            const Picture zoomed = draw_at(*widget, zoom(percent));
            keep(zoomed, std::string(kind) + " " + std::to_string(percent));
            ASSERT_EQ(zoomed.width, normal.width * k);
            EXPECT_LT(mean_difference(reduced(zoomed, k), normal), 1.0);
            // Edges anti-aliased at the device: blocks of one layout pixel
            // along them hold more than one shade (none would in an
            // enlarged picture; areas keep the share of edges low).
            EXPECT_GT(mixed_blocks(zoomed, k), 0.1);
            // Back at 100 % the widget's kept cells are those of 100 % again.
            if (Shapes::needs_images(kind)) widget = shapes.make(kind);
            const Picture again = draw_at(*widget, zoom(100));
            EXPECT_TRUE(again.pixels == normal.pixels);
        }
    }
}

TEST(WidgetZoom, DeviceMapIsTheIdentityAt100AndFollowsTheRoundingRuleElsewhere) {
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const qor::Scale s = zoom(percent);
        for (const qor::Point origin : {qor::Point{0, 0}, qor::Point{7, 3}, qor::Point{-5, 11}}) {
            const qor::Canvas canvas{nullptr, 0, 0, 0, s, origin};
            const Morvane::DeviceMap map = Morvane::DeviceMap::of(canvas);
            for (std::int32_t x = -3; x < 40; ++x) {
                const double edge = s.to_device(origin.x + x) - s.to_device(origin.x);
                EXPECT_LE(std::fabs(map.map_x(x) - edge), 0.5) << "x " << x;
                EXPECT_EQ(qor::device_rect(canvas, {x, 0, x + 1, 1}).left, edge);
                if (percent == 100) {
                    EXPECT_EQ(map.map_x(x + 0.25), x + 0.25);
                }
            }
        }
    }
}

TEST(WidgetZoom, PanelCornersAreDrawnAtEveryZoom) {
    const qor::MaskView normal = Morvane::PanelPainter::round_corners();
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const qor::MaskView corners = Morvane::PanelPainter::round_corners(zoom(percent));
        ASSERT_NE(corners.bytes, nullptr);
        EXPECT_EQ(corners.scale, zoom(percent));
        EXPECT_EQ(corners.width, zoom(percent).to_device(2 * Morvane::PanelPainter::kCorner));
        EXPECT_EQ(qor::layout_width(corners), 2 * Morvane::PanelPainter::kCorner);
        if (percent % 100 != 0) continue;
        // Whole zooms: each k x k block averages to about the 100 % byte.
        const std::int32_t k = percent / 100;
        for (std::int32_t y = 0; y < normal.height; ++y)
            for (std::int32_t x = 0; x < normal.width; ++x) {
                int sum = 0;
                for (std::int32_t j = 0; j < k; ++j)
                    for (std::int32_t i = 0; i < k; ++i) sum += corners.row(y * k + j)[x * k + i];
                EXPECT_NEAR(sum / (k * k), normal.row(y)[x], 40) << x << "," << y;
            }
    }
}

// Text is measured in layout units whatever the zoom its font was
// rasterised at: what centres and cuts a label must not double at 200 %.
TEST(WidgetZoom, TextExtentsAreLayoutUnitsAtEveryZoom) {
    for (const char* text : {"Cutoff 1.2 kHz", "-12 dB", "\xC3\x89t\xC3\xA9"}) {
        const Morvane::DisplayText shown{std::string(text)};
        const qor::TextExtent normal = shown.extent(qor::toolkit_font());
        for (std::int32_t percent : qor::kScalePercents) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(percent) + " %");
            const qor::TextExtent e = shown.extent(qor::toolkit_font(zoom(percent)));
            EXPECT_NEAR(e.right - e.left, normal.right - normal.left, 1 + (normal.right - normal.left) / 10);
            EXPECT_NEAR(e.bottom - e.top, normal.bottom - normal.top, 1);
            EXPECT_NEAR(e.left, normal.left, 1);
        }
    }
}

} // namespace
