/*
 * Draws shapes into small in-memory images and checks pixels against areas worked out by hand.
 * Outlines enter a Rasterizer through add_path, some by way of a Stroker, are sorted as cells and
 * then rendered. White on black leaves the coverage in the colour bytes, so the coverage tests
 * rest on the blend tests before them. set_clip_box limits what is stored while an outline is
 * added; the rectangle given to render limits what is drawn from the stored cells. Coordinates are
 * held as subpixels, 256 to a pixel, and the conversion is tested at its limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"

namespace {

using qor::Canvas;
using qor::PathPoint;
using qor::PolylinePath;
using qor::Rasterizer;
using qor::Rect;
using qor::Stroker;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct Image {
    Image(std::int32_t w, std::int32_t h, std::uint32_t fill = kBlack)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

    // The canvas refers to this image's pixels and must not outlive it. The last value is the row
    // step, counted in pixels like the width.
    Canvas canvas() { return Canvas{pixels.data(), width, height, width}; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // White drawn over black leaves the coverage in every colour byte.
    int coverage(std::int32_t x, std::int32_t y) const { return static_cast<int>(at(x, y) & 0xFFu); }

    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels;
};

// Adds one closed outline without sorting, so that a test can add several before the single sort()
// that precedes render.
void fill_polygon(Rasterizer& r, std::vector<PathPoint> points) {
    PolylinePath path(points, true);
    qor::add_path(r, path);
}

// Corners run clockwise on the screen, where y grows downwards; reversed() gives the opposite
// winding.
std::vector<PathPoint> rectangle(float x1, float y1, float x2, float y2) {
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

std::vector<PathPoint> reversed(std::vector<PathPoint> points) {
    return {points.rbegin(), points.rend()};
}

// Rasterises the polygons into a fresh black image in white.
Image render_white(std::int32_t w, std::int32_t h, std::initializer_list<std::vector<PathPoint>> polygons) {
    Image image(w, h);
    // The polygons share one rasterizer, so where they overlap their windings are added before the
    // coverage is formed; drawing them one by one would blend twice instead.
    Rasterizer r;
    for (const auto& p : polygons) {
        fill_polygon(r, p);
    }
    r.sort();
    Canvas c = image.canvas();
    r.render(c, nullptr, kWhite);
    return image;
}

// --- fill blend ---------------------------------------------------------

TEST(FillBlend, ExactResults) {
    struct Case {
        std::uint32_t destination;
        std::uint32_t colour;
        std::uint8_t coverage;
        std::uint32_t expected;
    };
    // Full coverage is not a plain copy: 255 lifts black to exact white, yet lowers white to 1, so
    // a shortcut that stores the colour at 255 would change the result.
    const Case cases[] = {
        {kWhite, kBlack, 255, 0xFF010101u},  // darkening stops one short of the colour
        {kBlack, kWhite, 255, kWhite},
        {kBlack, kWhite, 128, 0xFF808080u},
        {0xFF123456u, 0xFFABCDEFu, 0, 0xFF123456u},
        {0x00000000u, 0xFF000000u, 255, 0xFF000000u},  // alpha blends like a colour
    };
    for (const Case& c : cases) {
        std::uint32_t pixel = c.destination;
        qor::blend_fill(&pixel, c.coverage, c.colour);
        EXPECT_EQ(pixel, c.expected) << std::hex << c.destination << " " << c.colour << " " << std::dec
                                     << int(c.coverage);
    }
}

// Image::coverage relies on this identity. Multiplying by 0x010101 copies the value into three
// bytes: 128 gives 0x808080.
TEST(FillBlend, WhiteOverBlackKeepsTheCoverage) {
    for (int a = 0; a < 256; ++a) {
        std::uint32_t pixel = kBlack;
        qor::blend_fill(&pixel, static_cast<std::uint8_t>(a), kWhite);
        EXPECT_EQ(pixel, 0xFF000000u | static_cast<std::uint32_t>(a) * 0x010101u) << a;
    }
}

TEST(FillBlend, SpanMatchesSinglePixels) {
    const std::uint32_t colours[] = {kWhite, kBlack, 0x80FF0001u, 0xFF3C9AE2u};
    const std::uint32_t backgrounds[] = {kBlack, kWhite, 0x00FE01FFu, 0xFF7F8081u};
    // 259 pixels: every coverage once, plus a tail shorter than a group of four.
    std::vector<std::uint8_t> coverage(259);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // 167 is odd, so i * 167 modulo 256 takes each value once in 256 steps, and it jumps
        // about: 0, 167, 78. Neighbouring pixels get unlike coverages, which would show a group
        // that mixes them up. The last 3 of 259 = 64 * 4 + 3 form the tail.
        coverage[i] = static_cast<std::uint8_t>((i * 167) % 256);
    }
    for (std::uint32_t colour : colours) {
        for (std::uint32_t background : backgrounds) {
            std::vector<std::uint32_t> span(coverage.size(), background);
            qor::blend_fill_span(span.data(), coverage.data(), static_cast<std::int32_t>(span.size()), colour);
            for (std::size_t i = 0; i < span.size(); ++i) {
                // The single-pixel function is the reference, and the span version must match it
                // bit for bit.
                std::uint32_t single = background;
                qor::blend_fill(&single, coverage[i], colour);
                ASSERT_EQ(span[i], single) << "pixel " << i << " coverage " << int(coverage[i]);
            }
        }
    }
}

// --- coverage -----------------------------------------------------------

TEST(Rasterizer, CoverageOfInteriorAndEdgePixels) {
    struct Case {
        std::vector<PathPoint> shape;
        std::int32_t x, y;
        int expected;
    };
    const std::vector<PathPoint> box = rectangle(1.5f, 1.5f, 6.0f, 5.0f);
    const std::vector<PathPoint> triangle = {{0, 0}, {4, 0}, {0, 4}};
    // Coverage is area times 256, held at 255. With the box starting at 1.5, a left edge pixel is
    // half covered, 128, and the corner 0.5 * 0.5 = a quarter, 64. The triangle's long side is x +
    // y = 4, which runs from corner to corner through pixel (1, 2).
    const Case cases[] = {
        {box, 3, 3, 255},      // inside
        {box, 1, 3, 128},      // left edge through the pixel centre
        {box, 3, 1, 128},      // top edge through the pixel centre
        {box, 1, 1, 64},       // corner: a quarter
        {box, 5, 3, 255},      // right edge on a pixel boundary
        {box, 6, 3, 0},        // right of the shape
        {box, 0, 3, 0},        // left of the shape
        {box, 3, 5, 0},        // below
        {triangle, 1, 2, 128}, // the diagonal cuts the pixel in half
        {triangle, 0, 0, 255},
        {triangle, 3, 3, 0},
    };
    for (const Case& c : cases) {
        const Image image = render_white(10, 8, {c.shape});
        EXPECT_EQ(image.coverage(c.x, c.y), c.expected) << "pixel " << c.x << "," << c.y;
    }
}

TEST(Rasterizer, OrientationDoesNotMatter) {
    const std::vector<std::vector<PathPoint>> shapes = {
        {{1.3f, 0.7f}, {14.2f, 3.9f}, {5.6f, 11.1f}},
        {{0.5f, 0.5f}, {15.5f, 0.5f}, {15.5f, 1.25f}},
        {{2.0f, 11.8f}, {8.1f, 0.2f}, {13.9f, 11.8f}, {8.0f, 6.0f}},  // concave
    };
    for (const auto& shape : shapes) {
        const Image forward = render_white(16, 12, {shape});
        const Image backward = render_white(16, 12, {reversed(shape)});
        // Edge pixels may differ by the rounding of the final shift (floor of
        // a positive or a negative sum), never by more.
        int total = 0;
        for (std::int32_t y = 0; y < 12; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                EXPECT_NEAR(forward.coverage(x, y), backward.coverage(x, y), 1) << x << "," << y;
                total += forward.coverage(x, y);
            }
        }
        // Two empty images would agree as well, so more than one full pixel's worth must have been
        // drawn.
        EXPECT_GT(total, 255);
    }
}

TEST(Rasterizer, OverlapsFollowTheNonZeroRule) {
    const std::vector<PathPoint> a = rectangle(1.0f, 1.0f, 7.5f, 7.0f);
    const std::vector<PathPoint> b = rectangle(3.5f, 3.0f, 9.0f, 9.0f);
    struct Case {
        std::vector<PathPoint> second;
        int overlap_coverage;
        int shared_edge_coverage;  // pixel (7, 4): a's half-covered right edge over b's interior
    };
    // Pixel (7, 4) is half inside a and wholly inside b. Running the same way the sum is 128 +
    // 256, held at 255; the opposite way it is 128 - 256, whose size 128 remains. In pixel (5, 5)
    // opposite windings give 256 - 256 = 0.
    const Case cases[] = {
        {b, 255, 255},              // same direction: winding 2 is still full, never past 255
        {reversed(b), 0, 128},      // opposite direction cancels
    };
    for (const Case& c : cases) {
        const Image image = render_white(10, 10, {a, c.second});
        EXPECT_EQ(image.coverage(5, 5), c.overlap_coverage);
        EXPECT_EQ(image.coverage(7, 4), c.shared_edge_coverage);
        EXPECT_EQ(image.coverage(2, 2), 255);  // a only
        EXPECT_EQ(image.coverage(8, 8), 255);  // b only
    }
}

TEST(Rasterizer, LongEdgesAddUpToTheArea) {
    // Polygons spanning many rows and columns: each row's cover must return
    // to zero (nothing leaks right) and the coverage must add up to the area.
    for (int sides : {3, 5, 7, 40}) {
        for (float turn : {0.0f, 0.37f, 1.1f}) {
            std::vector<PathPoint> polygon;
            const float radius = 90.0f;
            for (int i = 0; i < sides; ++i) {
                const float t = turn + 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
                polygon.push_back({100.0f + radius * std::cos(t), 100.0f + radius * std::sin(t)});
            }
            const Image image = render_white(220, 200, {polygon});
            double total = 0.0;
            for (std::int32_t y = 0; y < image.height; ++y) {
                for (std::int32_t x = 0; x < image.width; ++x) {
                    total += image.coverage(x, y);
                    // Centre 100 and radius 90 end the shape at 190, so coverage from column or
                    // row 191 on would have leaked from an edge.
                    if (x >= 191 || y >= 191) {
                        ASSERT_EQ(image.coverage(x, y), 0) << sides << " sides, pixel " << x << "," << y;
                    }
                }
            }
            // Area of a regular polygon with n sides: n / 2 * r^2 * sin(2 pi / n), about 10522 for
            // the triangle. Dividing the sum by 255 turns coverage back into pixels; 1 % allows
            // for rounding.
            const double area = 0.5 * sides * radius * radius * std::sin(6.283185307 / sides);
            EXPECT_NEAR(total / 255.0, area, area * 0.01) << sides << " sides";
        }
    }
}

// --- rendering and clipping ---------------------------------------------

TEST(Rasterizer, RendersOnlyInsideTheClip) {
    Rasterizer r;
    fill_polygon(r, rectangle(2.0f, 2.0f, 12.0f, 10.0f));
    r.sort();

    const Rect outside{14, 0, 20, 12};
    const Rect zero_width{5, 0, 5, 12};
    const Rect zero_height{0, 5, 20, 5};
    // Left and top belong to the clip, right and bottom do not, so equal edges make it empty even
    // though x = 5 and y = 5 lie within the shape.
    for (const Rect& clip : {outside, zero_width, zero_height}) {
        Image image(20, 12);
        Canvas c = image.canvas();
        r.render(c, &clip, kWhite);
        EXPECT_EQ(image.pixels, Image(20, 12).pixels) << clip.left << "," << clip.top;
    }

    Image whole(20, 12);
    Canvas wc = whole.canvas();
    r.render(wc, nullptr, kWhite);
    // The bottom of 20 is past the canvas's 12 rows, so render must also stop at the canvas.
    const Rect part{5, 3, 8, 20};
    Image clipped(20, 12);
    Canvas cc = clipped.canvas();
    r.render(cc, &part, kWhite);
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : kBlack) << x << "," << y;
        }
    }
}

TEST(Rasterizer, ShapesOffTheCanvasAreSafe) {
    // No clip box is set, so cells with negative positions and others right of and below the 20x12
    // canvas may be stored; both ways of rendering have to pass over them.
    Rasterizer r;
    fill_polygon(r, rectangle(-50.0f, -40.0f, -10.0f, -5.0f));
    fill_polygon(r, rectangle(30.0f, 30.0f, 90.0f, 95.0f));
    r.sort();
    Image image(20, 12);
    Canvas c = image.canvas();
    r.render(c, nullptr, kWhite);
    r.render_aliased(c, kWhite);
    EXPECT_EQ(image.pixels, Image(20, 12).pixels);
}

TEST(Rasterizer, StoredCellsRenderAgainInAnotherColour) {
    const std::vector<PathPoint> shape = {{1.2f, 0.6f}, {17.7f, 5.3f}, {3.3f, 11.4f}};
    // Rendering must leave the cells as they were, so that one outline can be drawn again without
    // being rebuilt. The fresh rasterizer supplies the expected picture, on a background that is
    // neither black nor white so that blending is compared as well.
    Rasterizer kept;
    fill_polygon(kept, shape);
    kept.sort();

    Image first(20, 12, 0xFF203040u);
    Canvas fc = first.canvas();
    kept.render(fc, nullptr, 0xFFFF0000u);

    Image again(20, 12, 0xFF203040u);
    Canvas ac = again.canvas();
    kept.sort();  // already sorted: must leave the cells alone
    kept.render(ac, nullptr, 0xFF00FF00u);

    Rasterizer fresh;
    fill_polygon(fresh, shape);
    fresh.sort();
    Image expected(20, 12, 0xFF203040u);
    Canvas ec = expected.canvas();
    fresh.render(ec, nullptr, 0xFF00FF00u);

    EXPECT_EQ(again.pixels, expected.pixels);
    EXPECT_NE(first.pixels, again.pixels);

    // A rebuild after reset forgets the old shape.
    kept.reset();
    fill_polygon(kept, rectangle(0.0f, 0.0f, 2.0f, 2.0f));
    kept.sort();
    Image rebuilt(20, 12);
    Canvas rc = rebuilt.canvas();
    kept.render(rc, nullptr, kWhite);
    EXPECT_EQ(rebuilt.pixels, render_white(20, 12, {rectangle(0.0f, 0.0f, 2.0f, 2.0f)}).pixels);
}

TEST(Rasterizer, AliasedRenderingFillsEveryTouchedPixel) {
    const std::vector<PathPoint> shape = {{1.2f, 0.6f}, {17.7f, 5.3f}, {3.3f, 11.4f}};
    Rasterizer r;
    fill_polygon(r, shape);
    r.sort();
    Image smooth(20, 12);
    Canvas sc = smooth.canvas();
    r.render(sc, nullptr, kWhite);
    Image hard(20, 12);
    Canvas hc = hard.canvas();
    r.render_aliased(hc, kWhite);

    int full = 0;
    for (std::size_t i = 0; i < hard.pixels.size(); ++i) {
        ASSERT_TRUE(hard.pixels[i] == kBlack || hard.pixels[i] == kWhite) << i;
        // The check goes one way: a pixel touched so slightly that its smooth coverage is 0 may
        // still be filled.
        if ((smooth.pixels[i] & 0xFF) != 0) {
            EXPECT_EQ(hard.pixels[i], kWhite) << i;
        }
        full += hard.pixels[i] == kWhite;
    }
    // The triangle has an area of about 84 pixels, so 40 rules out a nearly empty picture.
    EXPECT_GT(full, 40);
}

TEST(Rasterizer, ClipperKeepsCoverageInsideTheBox) {
    constexpr std::int32_t w = 16;
    constexpr std::int32_t h = 8;
    struct Case {
        std::vector<PathPoint> shape;
        std::int32_t row;
        std::vector<int> expected;  // coverage of that row
    };
    const Case cases[] = {
        {rectangle(-20.0f, 2.0f, 5.5f, 6.0f), 3, {255, 255, 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {rectangle(3.0f, 2.0f, 40.0f, 6.0f), 3, {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {rectangle(-20.0f, 2.0f, -10.0f, 6.0f), 3, std::vector<int>(16, 0)},
        {rectangle(-30.0f, -10.0f, 30.0f, 2.5f), 2, std::vector<int>(16, 128)},
        {rectangle(2.0f, -10.0f, 6.0f, 3.0f), 0, {0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {rectangle(2.0f, -10.0f, 6.0f, 3.0f), 3, std::vector<int>(16, 0)},
        // the slanted edge runs from far left to far right of the box
        {{{-40.0f, 4.0f}, {56.0f, 4.0f}, {56.0f, 7.0f}}, 4, std::vector<int>(16, 255)},
        {{{-40.0f, 4.0f}, {56.0f, 4.0f}, {56.0f, 7.0f}}, 6, std::vector<int>(16, 0)},
    };
    for (const Case& c : cases) {
        Rasterizer r;
        r.set_clip_box(0, 0, w * 256, h * 256);
        fill_polygon(r, c.shape);
        r.sort();
        if (!r.empty()) {
            EXPECT_GE(r.min_x(), 0);
            // The upper bounds include w and h, as an edge lying on the far side of the box falls
            // in the cell after the last pixel.
            EXPECT_LE(r.max_x(), w);
            EXPECT_GE(r.min_y(), 0);
            EXPECT_LE(r.max_y(), h);
        }
        Image image(w, h);
        Canvas canvas = image.canvas();
        r.render(canvas, nullptr, kWhite);
        for (std::int32_t x = 0; x < w; ++x) {
            EXPECT_EQ(image.coverage(x, c.row), c.expected[static_cast<std::size_t>(x)])
                << "column " << x << " of shape starting at " << c.shape[0].x;
        }
    }
}

TEST(Rasterizer, ClippedSlantedEdgesMatchTheUnclippedShape) {
    const std::vector<std::vector<PathPoint>> shapes = {
        {{-9.3f, -4.1f}, {13.7f, 4.4f}, {-6.2f, 12.9f}},
        {{25.1f, -3.3f}, {27.9f, 11.6f}, {-2.4f, 5.2f}},
        {{-7.0f, 1.3f}, {30.0f, 2.9f}, {8.2f, 14.0f}},  // crosses both sides, bottom beyond
        {{18.4f, 1.1f}, {-3.3f, 3.7f}, {20.0f, 6.6f}, {-5.0f, 7.4f}},
    };
    for (const auto& shape : shapes) {
        const Image unclipped = render_white(16, 8, {shape});
        Rasterizer r;
        r.set_clip_box(0, 0, 16 * 256, 8 * 256);
        fill_polygon(r, shape);
        r.sort();
        Image clipped(16, 8);
        Canvas c = clipped.canvas();
        r.render(c, nullptr, kWhite);
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                // A crossing point with the box may fall between subpixels and be rounded, which
                // shifts coverage slightly; 2 of 255 is allowed.
                EXPECT_NEAR(clipped.coverage(x, y), unclipped.coverage(x, y), 2)
                    << x << "," << y << " of shape starting at " << shape[0].x;
            }
        }
    }
}

// Cells hold 16-bit pixel positions: an outline reaching far beyond them
// keeps what lies inside, with or without a clip box, and costs no more
// than its visible part.
TEST(Rasterizer, OutlinesFarBeyondTheCellRangeKeepWhatLiesInside) {
    constexpr std::int32_t w = 16;
    constexpr std::int32_t h = 8;
    constexpr float far = 1e6f;    // past the cells' 16 bits
    constexpr float huge = 1e9f;   // past 32-bit subpixels too
    struct Case {
        std::vector<PathPoint> shape;
        std::int32_t row;
        std::vector<int> expected;  // coverage of that row
    };
    const std::vector<int> full(16, 255), none(16, 0);
    // The diagonal in the last case is x = y with the shape to its left, so in row 4 columns 0 to
    // 3 are full and pixel (4, 4) is cut in half.
    const Case cases[] = {
        {rectangle(-far, 2.0f, far, 6.0f), 3, full},
        {rectangle(-far, 2.0f, far, 6.0f), 6, none},
        {rectangle(-huge, -huge, huge, huge), 0, full},
        {rectangle(-huge, -huge, huge, huge), 7, full},
        {rectangle(-huge, 2.0f, 5.5f, 6.0f), 3, {255, 255, 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {rectangle(3.0f, 2.0f, huge, 6.0f), 3, {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {rectangle(-huge, 2.0f, -far, 6.0f), 3, none},
        {rectangle(2.0f, -far, 6.0f, 3.0f), 0, {0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {rectangle(2.0f, -far, 6.0f, 3.0f), 3, none},
        // a slanted edge from far above the left to far below the right
        {{{-far, -far}, {far, far}, {-far, far}}, 4, {255, 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(std::to_string(c.shape[0].x) + "," + std::to_string(c.shape[0].y) + " row " +
                         std::to_string(c.row) + (clipped ? " in a clip box" : ""));
            Rasterizer r;
            if (clipped) r.set_clip_box(-64 * 256, -64 * 256, (w + 64) * 256, (h + 64) * 256);
            fill_polygon(r, c.shape);
            r.sort();
            // These are the limits of a signed 16-bit cell position; a position beyond them would
            // wrap and could land back in the picture.
            EXPECT_GE(r.min_x(), -32768);
            EXPECT_LE(r.max_x(), 32767);
            EXPECT_GE(r.min_y(), -32768);
            EXPECT_LE(r.max_y(), 32767);
            Image image(w, h);
            Canvas canvas = image.canvas();
            r.render(canvas, nullptr, kWhite);
            for (std::int32_t x = 0; x < w; ++x)
                EXPECT_EQ(image.coverage(x, c.row), c.expected[static_cast<std::size_t>(x)]) << "column " << x;
        }
    }
    // Edges given in subpixels, to the ends of their range.
    Rasterizer r;
    // Two upright edges are enough: the level edges that would close the shape span no height and
    // so add no coverage. INT32_MAX - INT32_MIN does not fit 32 bits, so the length of such an
    // edge needs a wider type.
    r.line(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX);
    r.line(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN);
    r.sort();
    Image image(w, h);
    Canvas canvas = image.canvas();
    r.render(canvas, nullptr, kWhite);
    EXPECT_EQ(image.pixels, std::vector<std::uint32_t>(w * h, kWhite));
}

TEST(PathAdapter, RoundsHalvesAwayFromZero) {
    struct Case {
        float pixels;
        std::int32_t subpixels;
    };
    // 0.5 / 256 is exactly half a subpixel and goes to 1, its negative to -1. Truncation would
    // give 0 for both, and adding 0.5 before rounding down would give 0 for the negative one.
    const Case cases[] = {{1.0f, 256}, {-2.25f, -576}, {0.5f / 256.0f, 1}, {-0.5f / 256.0f, -1},
                          {0.49f / 256.0f, 0}, {-1.51f / 256.0f, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(qor::to_subpixel(c.pixels), c.subpixels) << c.pixels;
    }
}

// The limit is the same on both sides, so a shape reaching to infinity both ways stays symmetric;
// NaN has no side and becomes 0. Since 3000000 * 256 must come out exact, the limit lies no lower
// than 768000000.
TEST(PathAdapter, SaturatesWhatSubpixelsCannotHold) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::int32_t most = qor::to_subpixel(1e30f);
    EXPECT_GE(most, 1 << 24);   // far beyond anything the cells hold
    EXPECT_EQ(qor::to_subpixel(-1e30f), -most);
    EXPECT_EQ(qor::to_subpixel(inf), most);
    EXPECT_EQ(qor::to_subpixel(-inf), -most);
    EXPECT_EQ(qor::to_subpixel(std::nanf("")), 0);
    EXPECT_EQ(qor::to_subpixel(3e6f), 768000000);   // still exact below the limit
}

// --- stroker ------------------------------------------------------------

struct OutVertex {
    unsigned cmd;
    float x;
    float y;
    bool operator==(const OutVertex&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OutVertex& v) {
    return out << "{" << v.cmd << ", " << v.x << ", " << v.y << "}";
}

// rewind() comes first, so draining twice gives the outline twice. An end command carries no
// position, so its coordinates are zeroed to be comparable.
std::vector<OutVertex> drain(Stroker& s) {
    std::vector<OutVertex> out;
    s.rewind();
    float x = 0.0f;
    float y = 0.0f;
    for (unsigned cmd = s.next_vertex(&x, &y); cmd != qor::path_cmd::stop; cmd = s.next_vertex(&x, &y)) {
        out.push_back(qor::is_vertex(cmd) ? OutVertex{cmd, x, y} : OutVertex{cmd, 0.0f, 0.0f});
    }
    return out;
}

// The first point opens the path and the rest continue it. The end command closes the outline;
// without it the line stays open and gets caps.
void feed(Stroker& s, const std::vector<PathPoint>& points, bool closed) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        s.add_vertex(points[i].x, points[i].y, i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
    }
    if (closed) {
        s.add_vertex(0.0f, 0.0f, qor::path_cmd::end_closed_poly);
    }
}

constexpr unsigned kMove = qor::path_cmd::move_to;
constexpr unsigned kLine = qor::path_cmd::line_to;
constexpr unsigned kEnd = qor::path_cmd::end_closed_poly;

// Width 2 puts the outline 1 to each side. An open line gives a single outline: out along one
// side, round the end, back along the other. The caps are flat and add no length, so it starts at
// x = 0 and ends at y = 10.
TEST(Stroker, OpenPolylineCapsAndBevels) {
    Stroker s;
    s.set_width(2.0f);
    feed(s, {{0, 0}, {10, 0}, {10, 10}}, false);
    const std::vector<OutVertex> expected = {
        {kMove, 0, 1},   {kLine, 0, -1},  // start cap
        {kLine, 10, -1}, {kLine, 11, 0},  // outer bevel at the corner
        {kLine, 11, 10}, {kLine, 9, 10},  // end cap
        {kLine, 9, 0},   {kLine, 10, 1},  // inner side of the corner, going back
        {kEnd, 0, 0},
    };
    EXPECT_EQ(drain(s), expected);
    EXPECT_EQ(drain(s), expected);  // restartable
}

// The outer outline runs clockwise and the inner one the other way. Under the non-zero rule their
// windings cancel in the middle, which leaves a ring; with equal directions the square would be
// filled.
TEST(Stroker, ClosedPolylineGivesOuterAndInnerOutlines) {
    Stroker s;
    s.set_width(2.0f);
    feed(s, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    const std::vector<OutVertex> expected = {
        {kMove, -1, 0},  {kLine, 0, -1},  {kLine, 10, -1}, {kLine, 11, 0},
        {kLine, 11, 10}, {kLine, 10, 11}, {kLine, 0, 11},  {kLine, -1, 10}, {kEnd, 0, 0},
        {kMove, 1, 10},  {kLine, 0, 9},   {kLine, 10, 9},  {kLine, 9, 10},  // inner side, backwards
        {kLine, 9, 0},   {kLine, 10, 1},  {kLine, 0, 1},   {kLine, 1, 0},   {kEnd, 0, 0},
    };
    EXPECT_EQ(drain(s), expected);
}

// A second stroker fed with cleaned-up points gives the expected result. Points that fall on the
// one before are dropped, as 3.0000001f is, which rounds to the same float as 3, and so is a last
// point that repeats the first of a closed line. After that an open line needs two points and a
// closed one three, or nothing comes out.
TEST(Stroker, DegenerateInput) {
    struct Case {
        std::vector<PathPoint> points;
        bool closed;
        std::vector<PathPoint> same_as;  // an equivalent clean input; empty when nothing is drawn
        bool same_as_closed;
    };
    const Case cases[] = {
        {{{3, 3}}, false, {}, false},
        {{{3, 3}, {3, 3.0000001f}}, false, {}, false},
        {{{0, 0}, {5, 0}}, true, {}, false},  // closed needs three corners
        {{{0, 0}, {0, 0}, {5, 0}, {5, 0}, {5, 4}}, false, {{0, 0}, {5, 0}, {5, 4}}, false},
        {{{0, 0}, {5, 0}, {5, 4}, {0, 0}}, true, {{0, 0}, {5, 0}, {5, 4}}, true},
    };
    for (const Case& c : cases) {
        Stroker s;
        s.set_width(2.0f);
        feed(s, c.points, c.closed);
        Stroker clean;
        clean.set_width(2.0f);
        feed(clean, c.same_as, c.same_as_closed);
        const std::vector<OutVertex> got = drain(s);
        EXPECT_EQ(got, drain(clean)) << c.points.size() << " points";
        // Keeps two empty results from passing as equal where an outline is expected.
        EXPECT_EQ(got.empty(), c.same_as.empty());
    }
}

TEST(Stroker, StrokeFillsItsWidth) {
    struct Case {
        std::vector<PathPoint> line;
        std::vector<std::pair<int, int>> full;   // pixels inside the stroke
        std::vector<std::pair<int, int>> empty;  // pixels just outside
    };
    // The stroke along y = 5 spans y from 4 to 6 and x from 2 to 8, so rows 4 and 5 of columns 2
    // to 7 are full. In the second case pixel (10, 1) is in neither list because the bevel from
    // (10, 1) to (11, 2) cuts it in half.
    const Case cases[] = {
        {{{2, 5}, {8, 5}}, {{2, 4}, {7, 4}, {2, 5}, {7, 5}}, {{1, 4}, {8, 5}, {4, 3}, {4, 6}}},
        // the inner corner, where the bevel points fold back, stays filled
        {{{2, 2}, {10, 2}, {10, 10}}, {{9, 1}, {9, 2}, {10, 2}, {10, 9}, {9, 9}, {3, 2}}, {{8, 3}, {11, 11}, {1, 2}}},
    };
    for (const Case& c : cases) {
        Stroker s;
        s.set_width(2.0f);
        feed(s, c.line, false);
        Rasterizer r;
        qor::add_path(r, s);
        r.sort();
        Image image(14, 14);
        Canvas canvas = image.canvas();
        r.render(canvas, nullptr, kWhite);
        for (auto [x, y] : c.full) {
            EXPECT_EQ(image.coverage(x, y), 255) << x << "," << y;
        }
        for (auto [x, y] : c.empty) {
            EXPECT_EQ(image.coverage(x, y), 0) << x << "," << y;
        }
    }
}

} // namespace
