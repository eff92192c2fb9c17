// The toolkit at every zoom: primitives, text and the window map layout to
// device pixels by the one rounding rule, so neighbours tile the device,
// strip frames land exactly and a control repaints exactly its device area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/editor.h"
#include "framework/gui/images.h"
#include "framework/gui/path.h"
#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroke_path.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/widget_container.h"

namespace {

using qor::Canvas;
using qor::Rect;
using qor::Scale;

Scale zoom(std::int32_t percent) { return *Scale::exactly(percent); }

// A canvas of a layout size drawn at a zoom.
struct Picture {
    Scale scale;
    std::int32_t w, h;   // device pixels
    std::vector<std::uint32_t> pixels;
    Picture(Scale s, std::int32_t layout_w, std::int32_t layout_h, std::uint32_t fill = 0)
        : scale(s), w(s.to_device(layout_w)), h(s.to_device(layout_h)), pixels(static_cast<std::size_t>(w * h), fill) {}
    Canvas canvas() { return {pixels.data(), w, h, w, scale, {}}; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

// The cell of edges that holds layout coordinate v.
std::size_t cell_of(std::span<const std::int32_t> edges, std::int32_t v) {
    return static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin() - 1);
}

std::uint32_t cell_colour(std::size_t i, std::size_t j) { return 0xFF000000u | (static_cast<std::uint32_t>(i << 8 | j) + 1); }

TEST(ZoomedPixels, FillsOfNeighbouringLayoutRectanglesTileTheDeviceExactly) {
    // Cells of uneven sizes; those inside the control's rectangle are drawn
    // through the control's view (a part of the canvas with its own origin).
    const std::int32_t xs[] = {0, 1, 3, 4, 7, 12, 13, 20, 31, 32, 40};
    const std::int32_t ys[] = {0, 1, 2, 5, 9, 17, 24, 30};
    const Rect control{7, 5, 32, 24};
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        Picture picture(s, 40, 30);
        const Canvas whole = picture.canvas();
        const Canvas part = qor::view_part(whole, control);
        for (std::size_t i = 0; i + 1 < std::size(xs); ++i)
            for (std::size_t j = 0; j + 1 < std::size(ys); ++j) {
                const Rect r{xs[i], ys[j], xs[i + 1], ys[j + 1]};
                const bool inside = r.left >= control.left && r.right <= control.right && r.top >= control.top &&
                                    r.bottom <= control.bottom;
                if (inside)
                    qor::fill_rect(part, {r.left - control.left, r.top - control.top, r.right - control.left,
                                          r.bottom - control.top},
                                   cell_colour(i, j));
                else
                    qor::fill_rect(whole, r, cell_colour(i, j));
            }
        // Each device pixel shows the cell its layout pixel lies in: no gap, no overlap.
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < picture.h; ++y)
            for (std::int32_t x = 0; x < picture.w; ++x)
                wrong += picture.at(x, y) != cell_colour(cell_of(xs, s.to_layout(x)), cell_of(ys, s.to_layout(y)));
        EXPECT_EQ(wrong, 0u);
    }
}

// A strip of five 9 x 13 frames drawn at a zoom: frame f's device rows
// carry f in the colour (or the coverage), so any bleed shows.
constexpr std::int32_t kFrameW = 9, kFrameH = 13, kFrames = 5;

qor::ColorImage colour_strip(Scale s) {
    qor::ColorImage strip;
    strip.scale = s;
    strip.width = static_cast<std::uint64_t>(s.to_device(kFrameW));
    strip.height = static_cast<std::uint64_t>(s.to_device(kFrameH * kFrames));
    for (std::uint64_t y = 0; y < strip.height; ++y)
        for (std::uint64_t x = 0; x < strip.width; ++x)
            strip.pixels.push_back(0xFF000000u |
                                   static_cast<std::uint32_t>(s.to_layout(static_cast<std::int32_t>(y)) / kFrameH + 1) << 16);
    return strip;
}

qor::MaskImage mask_strip(Scale s) {
    qor::MaskImage strip;
    strip.scale = s;
    strip.width = static_cast<std::uint64_t>(s.to_device(kFrameW));
    strip.height = static_cast<std::uint64_t>(s.to_device(kFrameH * kFrames));
    for (std::uint64_t y = 0; y < strip.height; ++y)
        for (std::uint64_t x = 0; x < strip.width; ++x)
            strip.bytes.push_back(static_cast<std::uint8_t>(255 - 40 * (s.to_layout(static_cast<std::int32_t>(y)) / kFrameH)));
    return strip;
}

TEST(ZoomedPixels, AFrameOfAZoomedStripLandsWhereTheRuleSays) {
    constexpr std::int32_t kFrame = 3;
    const Rect control{3, 11, 40, 39};
    const qor::Point at{5, 7};   // the frame's place inside the control
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        const Rect dst = s.to_device(Rect{control.left + at.x, control.top + at.y, control.left + at.x + kFrameW,
                                          control.top + at.y + kFrameH});
        const qor::ColorImage colours = colour_strip(s);
        const qor::MaskImage coverage = mask_strip(s);
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind == 0 ? "copy_image" : "draw_mask");
            Picture picture(s, 50, 40, 0xFF000000);
            const Canvas view = qor::view_part(picture.canvas(), control);
            if (kind == 0)
                qor::copy_image(colours.view(), 0, kFrame * kFrameH, view, at.x, at.y, kFrameW, kFrameH);
            else
                qor::draw_mask(view, coverage.view(), 0, kFrame * kFrameH, at.x, at.y, kFrameW, kFrameH, 0xFFFFFFFF);
            const std::uint32_t expected =
                kind == 0 ? 0xFF000000u | (kFrame + 1) << 16 : qor::apply_mask(0xFF000000, 0xFFFFFFFF, 255 - 40 * kFrame);
            // Drawn: the destination's device block from its first corner,
            // at most one pixel short where the source's block is smaller.
            std::int32_t right = dst.left, bottom = dst.top;
            std::size_t wrong = 0;
            for (std::int32_t y = 0; y < picture.h; ++y)
                for (std::int32_t x = 0; x < picture.w; ++x) {
                    const std::uint32_t p = picture.at(x, y);
                    if (p == 0xFF000000u) continue;
                    wrong += p != expected || x < dst.left || x >= dst.right || y < dst.top || y >= dst.bottom;
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
            EXPECT_EQ(wrong, 0u);
            EXPECT_GE(right, dst.right - 1);
            EXPECT_GE(bottom, dst.bottom - 1);
            // The block is whole: every pixel from the corner to the extent drawn.
            for (std::int32_t y = dst.top; y < bottom; ++y)
                for (std::int32_t x = dst.left; x < right; ++x) wrong += picture.at(x, y) != expected;
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST(ZoomedPixels, ASourceAtAnotherZoomDrawsNothing) {
    const qor::ColorImage colours = colour_strip(zoom(100));
    const qor::MaskImage coverage = mask_strip(zoom(150));
    Picture picture(zoom(200), 20, 20, 0xFF000000);
    const Canvas canvas = picture.canvas();
    EXPECT_DEBUG_DEATH(qor::copy_image(colours.view(), canvas, 0, 0), "zoom");
    EXPECT_DEBUG_DEATH(qor::draw_mask(canvas, coverage.view(), 1, 1, 0xFFFFFFFF), "zoom");
    EXPECT_DEBUG_DEATH(qor::copy_mask_grey(canvas, coverage.view(), 0, 0), "zoom");
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u),
              static_cast<std::ptrdiff_t>(picture.pixels.size()));
}

// A font of one glyph 'A' (4 x 6 device pixels of coverage 255, drawn 1
// right of and 2 below the pen, advancing 6) rasterised at a zoom.
qor::BitmapFont zoomed_font(Scale s) {
    qor::MaskImage atlas;
    atlas.scale = s;
    atlas.width = 8;
    atlas.height = 8;
    atlas.bytes.assign(64, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) atlas.bytes[static_cast<std::size_t>(y * 8 + x)] = 255;
    std::vector<std::uint8_t> d = {'B', 'M', 'F', 3, 4, 20, 0, 0, 0};
    for (int v : {int{'A'}, 0, 0, 0}) d.push_back(static_cast<std::uint8_t>(v));
    for (int v : {0, 0, 4, 6, 1, 2, 6}) {
        d.push_back(static_cast<std::uint8_t>(v));
        d.push_back(0);
    }
    d.push_back(0);
    d.push_back(15);
    return qor::load_font(atlas, d, s);
}

TEST(ZoomedText, GlyphsKeepTheirDeviceSpacingFromTheMappedPen) {
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        const qor::BitmapFont font = zoomed_font(s);
        Picture picture(s, 40, 20, 0xFF000000);
        const Rect control{5, 1, 40, 20};
        qor::draw_text(qor::view_part(picture.canvas(), control), font, 3, 2, 0xFFFFFFFF, "AA");
        const std::int32_t pen_x = s.to_device(control.left + 3), pen_y = s.to_device(control.top + 2);
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < picture.h; ++y)
            for (std::int32_t x = 0; x < picture.w; ++x) {
                const std::int32_t gx = x - pen_x - 1, gy = y - pen_y - 2;
                const bool glyph = gy >= 0 && gy < 6 && ((gx >= 0 && gx < 4) || (gx >= 6 && gx < 10));
                wrong += picture.at(x, y) != (glyph ? 0xFFFFFFFFu : 0xFF000000u);
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ZoomedText, MeasuresInLayoutUnitsRoundedToNearest) {
    // "AA" spans device columns 1..11 (10 wide) and rows 0..8 below the pen.
    struct Case {
        std::int32_t percent;
        qor::TextExtent layout;
    };
    const Case cases[] = {
        {100, {1, 0, 11, 8}}, {125, {1, 0, 9, 6}}, {150, {1, 0, 8, 5}}, {175, {1, 0, 7, 5}},
        {200, {1, 0, 6, 4}},  {250, {0, 0, 4, 3}}, {300, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(qor::measure_text(zoomed_font(zoom(c.percent)), "AA"), c.layout);
    }
    EXPECT_EQ(qor::layout_length(zoom(200), 3), 2);    // halves go up
    EXPECT_EQ(qor::layout_length(zoom(200), -3), -1);
}

// Widgets that clip a text to its measured box (the graphs' scale labels)
// widen it by two layout pixels on every side: the pen's device position and
// the extent's edges are each rounded to the nearest, which together can
// fall more than a layout pixel short of the ink (it cut "dB" to "dE").
TEST(ZoomedText, TheMeasuredExtentAndTwoLayoutPixelsHoldAllTheInk) {
    for (std::int32_t percent : qor::kScalePercents) {
        const Scale s = zoom(percent);
        const qor::BitmapFont& font = qor::toolkit_font(s);
        for (const char* text : {"+15 dB", "-18 dB", "0 dB", "-36 dB", "100", "1k", "10k", "Hamburgefonstiv"}) {
            SCOPED_TRACE(testing::Message() << percent << " % \"" << text << "\"");
            Picture picture(s, 140, 40, 0xFF000000);
            const qor::Point pen{10, 10};
            qor::draw_text(picture.canvas(), font, pen.x, pen.y, 0xFFFFFFFF, text);
            const qor::TextExtent e = qor::measure_text(font, text);
            const Rect box =
                s.to_device(Rect{pen.x + e.left - 2, pen.y + e.top - 2, pen.x + e.right + 2, pen.y + e.bottom + 2});
            std::size_t outside = 0;
            for (std::int32_t y = 0; y < picture.h; ++y)
                for (std::int32_t x = 0; x < picture.w; ++x)
                    if (picture.at(x, y) != 0xFF000000u && (x < box.left || x >= box.right || y < box.top || y >= box.bottom))
                        ++outside;
            EXPECT_EQ(outside, 0u);
        }
    }
}

TEST(ZoomedText, AFontOfAnotherZoomDrawsNothing) {
    Picture picture(zoom(200), 20, 10, 0xFF000000);
    EXPECT_DEBUG_DEATH(qor::draw_text(picture.canvas(), zoomed_font(zoom(100)), 1, 1, 0xFFFFFFFF, "A"), "zoom");
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u),
              static_cast<std::ptrdiff_t>(picture.pixels.size()));
}

// Renders layout points through a view's mapping, white on black.
void fill_path(const Canvas& canvas, std::span<const qor::PathPoint> points, const Rect* clip = nullptr) {
    qor::Rasterizer r;
    qor::PolylinePath path(points, true);
    qor::add_path(r, path, qor::path_mapping(canvas));
    r.render(canvas, clip, 0xFFFFFFFF);
}

std::int64_t white_sum(const Picture& p) {
    std::int64_t sum = 0;
    for (std::uint32_t v : p.pixels) sum += v & 0xFF;
    return sum;
}

TEST(ZoomedPaths, FillsAndStrokesAreDrawnAtTheDeviceFromEveryView) {
    const qor::PathPoint square[] = {{4, 3}, {14, 3}, {14, 9}, {4, 9}};
    const Rect control{7, 3, 40, 30};
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        const double f = s.factor();
        // A 10 x 6 square covers 60 f^2 device pixels; at whole factors exactly its scaled rectangle.
        Picture whole(s, 40, 30, 0xFF000000);
        fill_path(whole.canvas(), square);
        EXPECT_NEAR(static_cast<double>(white_sum(whole)), 60 * f * f * 255, 60 * f * f * 255 * 0.005);
        if (percent % 100 == 0) {
            const Rect d = s.to_device(Rect{4, 3, 14, 9});
            std::size_t wrong = 0;
            for (std::int32_t y = 0; y < whole.h; ++y)
                for (std::int32_t x = 0; x < whole.w; ++x)
                    wrong += whole.at(x, y) != (x >= d.left && x < d.right && y >= d.top && y < d.bottom ? 0xFFFFFFFFu : 0xFF000000u);
            EXPECT_EQ(wrong, 0u);
        }
        // The same square drawn through a control's view lands on the same
        // pixels inside the view, and on none outside it.
        Picture through(s, 40, 30, 0xFF000000);
        const qor::PathPoint moved[] = {{-3, 0}, {7, 0}, {7, 6}, {-3, 6}};
        fill_path(qor::view_part(through.canvas(), control), moved);
        const Rect view = s.to_device(control);
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < whole.h; ++y)
            for (std::int32_t x = 0; x < whole.w; ++x) {
                const bool inside = x >= view.left && x < view.right && y >= view.top && y < view.bottom;
                wrong += through.at(x, y) != (inside ? whole.at(x, y) : 0xFF000000u);
            }
        EXPECT_EQ(wrong, 0u);

        // A layout clip keeps the render to its device pixels.
        Picture clipped(s, 40, 30, 0xFF000000);
        const Rect clip{6, 4, 9, 30};
        fill_path(clipped.canvas(), square, &clip);
        const Rect d = s.to_device(clip);
        std::size_t outside = 0;
        for (std::int32_t y = 0; y < clipped.h; ++y)
            for (std::int32_t x = 0; x < clipped.w; ++x)
                outside += (x < d.left || x >= d.right || y < d.top || y >= d.bottom) && clipped.at(x, y) != 0xFF000000u;
        EXPECT_EQ(outside, 0u);

        // The widgets' 2-pixel line is 2 f device pixels wide: each crossed row holds that much coverage.
        Picture line(s, 40, 30, 0xFF000000);
        qor::Rasterizer r;
        qor::Stroker stroker;
        qor::set_widget_line(stroker);
        qor::SegmentPath segment(20.25f, 2.0f, 20.25f, 28.0f);
        qor::add_stroke(r, stroker, segment, qor::path_mapping(line.canvas()));
        r.render(line.canvas(), nullptr, 0xFFFFFFFF);
        const std::int32_t row = s.to_device(15);
        std::int64_t across = 0;
        for (std::int32_t x = 0; x < line.w; ++x) across += line.at(x, row) & 0xFF;
        EXPECT_NEAR(static_cast<double>(across), 2 * f * 255, 2.0);
    }
}

// Fills the part of its layout rectangle it is asked to repaint.
class Panel : public qor::Control {
public:
    Panel(qor::Editor& editor, Rect r, std::uint32_t colour)
        : Control(editor, r.left, r.top, r.width(), r.height()), colour(colour) {}
    void draw(Canvas canvas, Rect clip) override { qor::fill_rect(canvas, clip, colour); }
    std::uint32_t colour;
};

TEST(ZoomedWindow, ControlsTileTheBufferAndADirtyControlRepaintsExactlyItsDeviceArea) {
    const Rect areas[] = {{0, 0, 23, 17}, {23, 0, 60, 17}, {0, 17, 31, 40}, {31, 17, 60, 40}};
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        qor::Editor editor{60, 40};
        qor::WidgetContainer tree{editor, 0, 0, 60, 40};
        std::vector<std::unique_ptr<Panel>> panels;
        for (std::size_t i = 0; i < std::size(areas); ++i) {
            panels.push_back(std::make_unique<Panel>(editor, areas[i], 0xFF101010u * static_cast<std::uint32_t>(i + 1)));
            tree.add(*panels.back());
        }
        editor.root = &tree;
        editor.set_scale(s);
        EXPECT_EQ(editor.scale(), s);
        EXPECT_EQ(editor.device_size(), (qor::Size{s.to_device(60), s.to_device(40)}));
        EXPECT_EQ(editor.canvas().width, s.to_device(60));
        // A zoom change repaints everything; the current zoom is no change.
        EXPECT_EQ(editor.take_dirty(), (percent == 100 ? Rect{} : Rect{0, 0, 60, 40}));
        editor.paint({0, 0, 60, 40});
        const qor::Size d = editor.device_size();
        const auto panel_at = [&](std::int32_t x, std::int32_t y) {
            const qor::Point l = s.to_layout(qor::Point{x, y});
            for (std::size_t i = 0; i < std::size(areas); ++i)
                if (l.x >= areas[i].left && l.x < areas[i].right && l.y >= areas[i].top && l.y < areas[i].bottom) return i;
            return std::size(areas);
        };
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < d.height; ++y)
            for (std::int32_t x = 0; x < d.width; ++x)
                wrong += editor.pixels()[y * d.width + x] != panels[panel_at(x, y)]->colour;
        EXPECT_EQ(wrong, 0u);

        // Panel 3 changes colour: only the device pixels of the part it asked
        // to repaint may change.
        std::vector<std::uint32_t> before(editor.pixels(), editor.pixels() + d.width * d.height);
        panels[3]->colour = 0xFFFF00FF;
        panels[3]->invalidate_rect(2, 3, 9, 7);
        editor.paint(editor.take_dirty());
        const Rect changed = s.to_device(Rect{33, 20, 42, 27});
        for (std::int32_t y = 0; y < d.height; ++y)
            for (std::int32_t x = 0; x < d.width; ++x) {
                const bool inside = x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom;
                wrong += editor.pixels()[y * d.width + x] != (inside ? 0xFFFF00FFu : before[y * d.width + x]);
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ZoomedWindow, TheOverlayAndTheDragImageLandOnTheirDeviceAreas) {
    for (std::int32_t percent : qor::kScalePercents) {
        SCOPED_TRACE(percent);
        const Scale s = zoom(percent);
        qor::Editor editor{40, 30};
        Panel root{editor, {0, 0, 40, 30}, 0xFF000000};
        Panel overlay{editor, {5, 3, 17, 11}, 0xFF0000FF};
        editor.root = &root;
        editor.overlay = &overlay;
        editor.set_scale(s);
        // A 6 x 4 drag image drawn at the zoom, centred on the pointer.
        qor::MaskImage mask;
        mask.scale = s;
        mask.width = static_cast<std::uint64_t>(s.to_device(6));
        mask.height = static_cast<std::uint64_t>(s.to_device(4));
        mask.bytes.assign(mask.width * mask.height, 255);
        root.start_drag(3, mask.view());
        editor.mouse_move(27, 20, {});
        EXPECT_EQ(editor.drag_position(), (qor::Point{24, 18}));
        editor.paint({0, 0, 40, 30});
        const Rect over = s.to_device(Rect{5, 3, 17, 11}), drag = s.to_device(Rect{24, 18, 30, 22});
        const qor::Size d = editor.device_size();
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < d.height; ++y)
            for (std::int32_t x = 0; x < d.width; ++x) {
                const auto in = [&](const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
                const std::uint32_t expected = in(drag) ? qor::Window::kDragColour : (in(over) ? 0xFF0000FFu : 0xFF000000u);
                wrong += editor.pixels()[y * d.width + x] != expected;
            }
        EXPECT_EQ(wrong, 0u);
        editor.mouse_up(27, 20);
        EXPECT_FALSE(editor.dragging());
    }
}

// A small editor of the kinds of drawing controls do: panels, an icon
// whose coverage is drawn at the zoom, an anti-aliased curve and a label
// in the toolkit's font at the zoom.
class Icon : public qor::Control {
public:
    Icon(qor::Editor& editor, Rect r) : Control(editor, r.left, r.top, r.width(), r.height()) {}
    void draw(Canvas canvas, Rect) override {
        // A disc filling the control, its coverage sampled at the device.
        const Scale s = canvas.scale;
        qor::MaskImage disc;
        disc.scale = s;
        disc.width = static_cast<std::uint64_t>(s.to_device(width()));
        disc.height = static_cast<std::uint64_t>(s.to_device(height()));
        const double r = width() * s.factor() / 2;
        for (std::uint64_t y = 0; y < disc.height; ++y)
            for (std::uint64_t x = 0; x < disc.width; ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const double dx = x + (sx + 0.5) / 4 - r, dy = y + (sy + 0.5) / 4 - r;
                        inside += dx * dx + dy * dy < r * r;
                    }
                disc.bytes.push_back(static_cast<std::uint8_t>(inside * 255 / 16));
            }
        qor::draw_mask(canvas, disc.view(), 0, 0, 0xFFE0C040);
    }
};

class Curve : public qor::Control {
public:
    Curve(qor::Editor& editor, Rect r) : Control(editor, r.left, r.top, r.width(), r.height()) {}
    void draw(Canvas canvas, Rect clip) override {
        std::vector<qor::PathPoint> points;
        for (int i = 0; i <= 40; ++i)
            points.push_back({static_cast<float>(i * width() / 40.0),
                              static_cast<float>(height() / 2.0 * (1 - 0.8 * std::sin(i * 0.3)))});
        qor::Rasterizer r;
        qor::Stroker stroker;
        qor::set_widget_line(stroker);
        qor::PolylinePath path(points);
        qor::add_stroke(r, stroker, path, qor::path_mapping(canvas));
        r.render(canvas, &clip, 0xFF60D0F0);
    }
};

class Label : public qor::Control {
public:
    Label(qor::Editor& editor, Rect r) : Control(editor, r.left, r.top, r.width(), r.height()) {}
    void draw(Canvas canvas, Rect clip) override {
        qor::fill_rect(canvas, clip, 0xFF304048);
        qor::draw_text(canvas, qor::toolkit_font(canvas.scale), 3, 2, 0xFFF1EADD, "Cutoff");
    }
};

std::vector<std::uint32_t> render(Scale s) {
    qor::Editor editor{80, 50};
    qor::WidgetContainer tree{editor, 0, 0, 80, 50};
    Panel back{editor, {0, 0, 80, 50}, 0xFF182028};
    Panel well{editor, {4, 4, 37, 46}, 0xFF0C1014};
    Icon icon{editor, {46, 4, 76, 34}};
    Curve curve{editor, {4, 4, 37, 46}};
    Label label{editor, {40, 34, 80, 50}};
    for (qor::Control* c : std::initializer_list<qor::Control*>{&back, &well, &icon, &curve, &label}) tree.add(*c);
    editor.root = &tree;
    editor.set_scale(s);
    editor.paint({0, 0, 80, 50});
    const qor::Size d = editor.device_size();
    return {editor.pixels(), editor.pixels() + d.width * d.height};
}

TEST(ZoomedWindow, ATreeAt200PercentReducedToHalfLooksLikeItAt100Percent) {
    const std::vector<std::uint32_t> small = render(zoom(100)), large = render(zoom(200));
    ASSERT_EQ(large.size(), small.size() * 4);
    double total = 0;
    std::size_t far = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) sum += (large[(2 * y + k / 2) * 160 + 2 * x + k % 2] >> shift) & 0xFF;
                const int d = std::abs(sum / 4 - static_cast<int>((small[y * 80 + x] >> shift) & 0xFF));
                total += d;
                far += d > 96;
            }
    // Edges and glyphs are rasterised afresh at 200 %, so they differ a little; nothing may be misplaced.
    EXPECT_LT(total / (80 * 50 * 3), 4.0);
    EXPECT_LT(far, 40u);
}

} // namespace
