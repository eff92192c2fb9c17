// The shape widgets: the envelope curve they all draw with, the ADSR view,
// the point editor's gestures and the harmonics bars, driven through the
// window's routing as a user's pointer would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "widget_continuous_fixtures.h"
#include "widget_test_support.h"
#include "widgets/shapes/adsr_view.h"
#include "widgets/shapes/envelope_curve.h"
#include "widgets/shapes/harmonics_editor.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

using Morvane::ShapePoint;
using widget_test::Bench;
using widget_test::kCtrlLeft;
using widget_test::kLeft;
using widget_test::kShiftLeft;
namespace curve = Morvane::envelope_curve;

// The engine's segment: y = (q^x - 1) / (q - 1), q = ((1 - s) / s)^2.
double engine_curve(double s, double x) {
    const double q = ((1.0 - s) / s) * ((1.0 - s) / s);
    return std::fabs(q - 1.0) < 1e-9 ? x : (std::pow(q, x) - 1.0) / (q - 1.0);
}

TEST(EnvelopeCurve, EveryRowRunsAlongTheEnginesCurveFromCornerToCorner) {
    for (int r = 0; r < curve::kRows; ++r) {
        const double s = 0.05 + 0.05 * r;
        SCOPED_TRACE(r);
        EXPECT_EQ(curve::table_x(r, 0), 0.0f);
        EXPECT_EQ(curve::table_y(r, 0), 0.0f);
        EXPECT_FLOAT_EQ(curve::table_x(r, 15), 1.0f);
        EXPECT_FLOAT_EQ(curve::table_y(r, 15), 1.0f);
        for (int k = 1; k < curve::kPoints; ++k) {
            EXPECT_GT(curve::table_x(r, k), curve::table_x(r, k - 1));
            // Within 0.0002, and the four decimals of the reference rows' x.
            EXPECT_NEAR(curve::table_y(r, k), engine_curve(s, curve::table_x(r, k)), 0.00025);
        }
    }
    // The strongest bends keep their reference placements.
    EXPECT_FLOAT_EQ(curve::table_x(0, 1), 0.1837f);
    EXPECT_FLOAT_EQ(curve::table_y(18, 1), 0.2397f);
}

TEST(EnvelopeCurve, ShortOrNearlyStraightSegmentsAreLinesAndCurvesFollowTheirShape) {
    struct Case {
        float x1, shape;
        int points;
    };
    for (const Case c : {Case{1.9f, 0.1f, 2}, Case{100.0f, 0.505f, 2}, Case{100.0f, 0.52f, 16}, Case{2.0f, 0.9f, 16}}) {
        const Morvane::EnvelopeCurve path(0.0f, 0.0f, c.x1, -50.0f, c.shape);
        EXPECT_EQ(path.point_count(), c.points) << c.x1 << " " << c.shape;
    }
    // Between two rows the vertices blend them: s = 0.125 lies halfway from row 1 to row 2.
    const Morvane::EnvelopeCurve path(10.0f, 100.0f, 110.0f, 0.0f, 0.125f);
    const qor::PathPoint v = path.vertex(5);
    EXPECT_NEAR(v.x, 10.0f + 100.0f * (curve::table_x(1, 5) + curve::table_x(2, 5)) / 2, 1e-3);
    EXPECT_NEAR(v.y, 100.0f - 100.0f * (curve::table_y(1, 5) + curve::table_y(2, 5)) / 2, 1e-3);
    EXPECT_NEAR(100.0f - v.y, 100.0f * engine_curve(0.125, (v.x - 10.0f) / 100.0f), 0.5);
}

TEST(ADSRView, GuideLinesStandAtTheStagesAndTheCurveFollowsTheKnobs) {
    Bench bench(320, 120);
    Morvane::ADSRView view(bench.editor, 0, 0, 302, 100);
    bench.add(view);
    // Zero times: one unit of 160 pixels, the guides at 1, 1 and 161.
    view.set_envelope(0, 0, 1, 0, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(view.stops().attack, 1.0f);
    EXPECT_FLOAT_EQ(view.stops().sustain, 161.0f);
    EXPECT_FLOAT_EQ(view.attack_shape(), 0.5f);

    view.set_envelope(0.5f, 0.25f, 0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(view.attack_shape(), 0.05f);
    EXPECT_FLOAT_EQ(view.decay_shape(), 0.05f);
    const float unit = 300.0f / 2.25f;
    const auto s = view.stops();
    EXPECT_FLOAT_EQ(s.decay, 1.0f + 0.75f * unit);
    const int guide = static_cast<int>(std::lround(s.sustain));
    EXPECT_EQ(bench.pixel(guide, 95), Morvane::ADSRView::kGuideColour);
    EXPECT_EQ(bench.pixel(guide - 1, 95), Morvane::ADSRView::kGuideColour);
    EXPECT_NE(bench.pixel(guide + 1, 95), Morvane::ADSRView::kGuideColour);
    // The sustain plateau at y = 98 - 0.5 * 98 + 1 = 50, two pixels thick.
    const int middle = static_cast<int>((s.decay + s.sustain) / 2);
    EXPECT_EQ(bench.pixel(middle, 49), Morvane::ADSRView::kCurveColour);
    EXPECT_EQ(bench.pixel(middle, 50), Morvane::ADSRView::kCurveColour);
    EXPECT_NE(bench.pixel(middle, 53), Morvane::ADSRView::kCurveColour);
}

// A point editor of the MSEG panel's size at (10, 10) on a bench.
struct PointEditor : ::testing::Test {
    static constexpr std::uint32_t kId = 128;
    Bench bench{700, 300};
    qor::MaskImage handle = widget_test::solid_mask(32, 16);
    Morvane::MsegEditor editor{kId, bench.editor, handle.view(), 10, 10, 554, 224};

    PointEditor() { bench.add(editor); }

    // The window pixel over shape point (x, level).
    qor::Point at(float x, float level) const {
        const qor::PathPoint p = editor.to_pixels({x, level, 0.5f});
        return {10 + static_cast<std::int32_t>(std::lround(p.x)), 10 + static_cast<std::int32_t>(std::lround(p.y))};
    }
    void press_drag(qor::Point from, qor::Point to, qor::MouseFlags flags = kLeft) {
        bench.editor.mouse_move(from.x, from.y, {});
        bench.drag(from.x, from.y, {to}, flags);
    }
    void ctrl_click(qor::Point p) {
        bench.editor.mouse_move(p.x, p.y, {});
        bench.click(p.x, p.y, kCtrlLeft);
    }
    std::vector<ShapePoint> points() const { return editor.get_points(); }
};

// A point as the tests write it: where it is; its curve is not compared.
struct At {
    At(float x, float y, float = 0.5f) : x(x), y(y) {}
    float x, y;
};

void expect_points(const std::vector<ShapePoint>& got, const std::vector<At>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << "point " << i;
    }
}

TEST_F(PointEditor, AShapeStartsAtZeroWithTheLevelItEndsOn) {
    editor.set_points({{0.5f, 0.8f, 0.5f}});
    ASSERT_EQ(editor.point_count(), 2u);
    EXPECT_EQ(editor.point(0).x, 0.0f);
    EXPECT_EQ(editor.point(0).y, 0.8f);
    // The shape itself stays as it was given until its start is moved by hand;
    // meanwhile the start follows the last level, as the engine plays it.
    expect_points(points(), {{0.5f, 0.8f}});
    editor.set_points({{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    press_drag(at(1.0f, 0.0f), at(1.0f, 0.25f));
    expect_points(points(), {{0.5f, 1.0f}, {1.0f, 0.25f}});
    EXPECT_NEAR(editor.point(0).y, 0.25f, 0.005f);
    press_drag(at(0.0f, 0.25f), at(0.0f, 0.5f));
    expect_points(points(), {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.25f}});
    // A loop is stored without its start, which repeats its end.
    editor.set_linked_ends(true);
    editor.set_points({{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    EXPECT_EQ(editor.point_count(), 3u);
    expect_points(points(), {{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
}

TEST_F(PointEditor, DeletionsThatWouldBreakTheShapeAreRefused) {
    struct Case {
        const char* what;
        std::vector<ShapePoint> shape;
        bool fixed_length;
        int target;
        std::size_t left;
    };
    const std::vector<ShapePoint> three{{0.0f, 0.2f, 0.5f}, {0.5f, 0.9f, 0.5f}, {1.0f, 0.4f, 0.5f}};
    for (const Case& c : {Case{"first point", three, false, 0, 3}, Case{"last, fixed length", three, true, 2, 3},
                          Case{"last, free length", three, false, 2, 2}, Case{"inner point", three, false, 1, 2},
                          Case{"only point", {{0.0f, 0.5f, 0.5f}}, false, 0, 1}}) {
        SCOPED_TRACE(c.what);
        editor.set_fixed_length(c.fixed_length);
        editor.set_points(c.shape);
        bench.editor.take_changed();
        const ShapePoint& p = c.shape[static_cast<std::size_t>(c.target)];
        ctrl_click(at(p.x, p.y));
        EXPECT_EQ(editor.point_count(), c.left);
        EXPECT_EQ(bench.editor.take_changed().front(), kId);
    }
}

TEST_F(PointEditor, DraggedPointsStayInOrderAndTheFirstCannotMoveSideways) {
    editor.set_points({{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.2f, 0.5f}, {1.0f, 1.0f, 0.5f}});
    press_drag(at(0.5f, 0.5f), at(0.9f, 0.75f));
    expect_points(points(), {{0.0f, 0.0f}, {0.7f, 0.75f}, {0.7f, 0.2f}, {1.0f, 1.0f}});
    press_drag(at(0.0f, 0.0f), at(0.3f, 0.25f));
    EXPECT_EQ(points()[0].x, 0.0f);
    EXPECT_NEAR(points()[0].y, 0.25f, 0.005f);
    EXPECT_FALSE(editor.dragging());
    EXPECT_FALSE(bench.editor.take_changed().empty());
}

TEST_F(PointEditor, SnappingTakesTheGridOnlyNearThePointer) {
    editor.set_grid(4, 4);
    editor.set_points({{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.5f}});
    press_drag(at(0.5f, 0.5f), at(0.26f, 0.74f), kShiftLeft);   // within 16 pixels of (0.25, 0.75)
    EXPECT_FLOAT_EQ(points()[1].x, 0.25f);
    EXPECT_FLOAT_EQ(points()[1].y, 0.75f);
    press_drag(at(0.25f, 0.75f), at(0.37f, 0.62f), kShiftLeft);   // far from every grid line
    EXPECT_NEAR(points()[1].x, 0.37f, 0.002f);
    EXPECT_NEAR(points()[1].y, 0.62f, 0.005f);
    // Inverted, the grid holds without Shift and lets go with it.
    editor.set_snap_inverted(true);
    press_drag(at(0.37f, 0.62f), at(0.49f, 0.51f));
    EXPECT_FLOAT_EQ(points()[1].x, 0.5f);
    press_drag(at(0.5f, 0.5f), at(0.49f, 0.51f), kShiftLeft);
    EXPECT_NEAR(points()[1].x, 0.49f, 0.002f);
}

TEST_F(PointEditor, LinesBendByDraggingAndStraightenOnAClick) {
    editor.set_points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}});
    const qor::Point middle = at(0.5f, 0.5f);
    press_drag(middle, {middle.x, middle.y + 50});   // down bends a rising line down
    EXPECT_NEAR(points()[1].curve, 0.3f, 1e-5);
    const qor::Point bent = at(0.5f, static_cast<float>(engine_curve(0.3, 0.5)));   // where the line is drawn now
    bench.editor.mouse_move(bent.x, bent.y, {});
    EXPECT_EQ(editor.hover_kind(), Morvane::MsegEditor::Hover::Segment);
    bench.click(bent.x, bent.y);
    EXPECT_EQ(points()[1].curve, 0.5f);
    // Limits, and no bending where curves are not editable.
    press_drag(middle, {middle.x, middle.y - 400});
    EXPECT_FLOAT_EQ(points()[1].curve, 0.95f);
    editor.set_points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}});
    editor.set_curves_editable(false);
    press_drag(middle, {middle.x, middle.y + 50});
    EXPECT_EQ(points()[1].curve, 0.5f);
}

TEST_F(PointEditor, DoubleClicksAddPointsOnLinesRemoveThemAndFitTheView) {
    editor.set_points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}});
    const qor::Point on_line = at(0.25f, 0.25f);
    bench.editor.mouse_move(on_line.x, on_line.y, {});
    bench.double_click(on_line.x, on_line.y);
    ASSERT_EQ(editor.point_count(), 3u);
    EXPECT_NEAR(points()[1].x, 0.25f, 0.002f);
    bench.double_click(on_line.x, on_line.y);
    EXPECT_EQ(editor.point_count(), 2u);

    // Dragging empty space up zooms in around the pointer; a double click there fits again.
    const qor::Point empty = at(0.75f, 0.2f);
    press_drag(empty, {empty.x, empty.y - 40});
    EXPECT_EQ(editor.zoom(), 40);
    EXPECT_NEAR(editor.scale(), 2.0 * 553.0, 1e-6);
    EXPECT_NEAR(editor.offset() + (empty.x - 10) / editor.scale(), (empty.x - 10) / 553.0, 1e-6);
    bench.double_click(empty.x, empty.y);
    EXPECT_EQ(editor.zoom(), 0);
    EXPECT_EQ(editor.offset(), 0.0);
    // A shape half as long fits at zoom 40.
    editor.set_points({{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}});
    editor.fit_view();
    EXPECT_EQ(editor.zoom(), 40);
}

TEST_F(PointEditor, EndsStayLinkedAndLaterPointsFollow) {
    editor.set_linked_ends(true);
    editor.set_points({{0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    press_drag(at(1.0f, 0.0f), at(1.0f, 0.5f));
    EXPECT_NEAR(editor.point(0).y, 0.5f, 0.005f);
    EXPECT_NEAR(editor.point(2).y, 0.5f, 0.005f);

    editor.set_linked_ends(false);
    editor.set_move_following(true);
    editor.set_points({{0.0f, 0.0f, 0.5f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.95f, 0.5f, 0.5f}});
    press_drag(at(0.25f, 0.5f), at(0.35f, 0.5f));
    const float moved = points()[1].x - 0.25f;
    EXPECT_NEAR(moved, 0.1f, 0.002f);
    EXPECT_NEAR(points()[2].x, 0.5f + moved, 1e-5);
    EXPECT_EQ(points()[3].x, 1.0f);   // held at the end
}

TEST_F(PointEditor, DrawModePaintsStepsOfTheGrid) {
    editor.set_points({{0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}});
    editor.set_grid(4, 4);
    editor.set_draw_mode(true);
    editor.set_draw_style(4);
    const qor::Point p = at(0.3f, 0.75f);
    bench.editor.mouse_move(p.x, p.y, {});
    EXPECT_EQ(editor.draw_cursor_column(), 1);
    bench.editor.mouse_down(p.x, p.y, kLeft);
    expect_points(points(), {{0.0f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.0f}, {0.375f, 0.75f}, {0.5f, 0.0f},
                             {0.5f, 0.5f}, {1.0f, 0.5f}});
    // Moving inside the step changes its level in place; into the next column draws another.
    const qor::Point lower = at(0.4f, 0.25f);
    bench.editor.mouse_move(lower.x, lower.y, {});
    EXPECT_NEAR(points()[3].y, 0.25f, 0.005f);
    EXPECT_EQ(points().size(), 7u);
    const qor::Point next = at(0.6f, 1.0f);
    bench.editor.mouse_move(next.x, next.y, {});
    bench.editor.mouse_up(next.x, next.y);
    expect_points(points(), {{0.0f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.0f}, {0.375f, 0.25f}, {0.5f, 0.0f},
                             {0.5f, 0.0f}, {0.625f, 1.0f}, {0.75f, 0.0f}, {0.75f, 0.5f}, {1.0f, 0.5f}});
    // Drawing the same column again replaces its step instead of piling up points.
    bench.click(p.x, p.y);
    EXPECT_EQ(points().size(), 10u);
}

TEST_F(PointEditor, DrawingLooksLikeTheShape) {
    editor.set_points({{0.0f, 0.25f, 0.5f}, {1.0f, 0.25f, 0.5f}});   // a level line over rows 167 and 168
    editor.set_grid(2, 2);
    using M = Morvane::MsegEditor;
    EXPECT_EQ(bench.pixel(10 + 100, 10 + 167), M::kLineColour);
    EXPECT_EQ(bench.pixel(10 + 100, 10 + 168), M::kLineColour);
    EXPECT_EQ(bench.pixel(10 + 277, 10 + 40), M::kGridColour);   // the column line at 0.5
    EXPECT_EQ(bench.pixel(10 + 100, 10 + 112), M::kGridColour);  // the row line
    EXPECT_EQ(bench.pixel(10 + 100, 10 + 40), M::kBackground);
    bench.editor.mouse_move(10 + 100, 10 + 170, {});
    EXPECT_EQ(editor.hover_kind(), M::Hover::Segment);
    EXPECT_EQ(bench.pixel(10 + 100, 10 + 167), M::kHoverColour);
    bench.editor.mouse_move(10 + 1, 10 + 168, {});   // the start point: its handle and a white dot
    EXPECT_EQ(editor.hover_kind(), M::Hover::Point);
    EXPECT_EQ(bench.pixel(10 + 2, 10 + 166), M::kHoverColour);
}

// The hit test takes the pixel just past the right edge too: a point added
// there lands on the shape's end, and a shape of fixed length keeps its last
// point where it was.
TEST_F(PointEditor, PointsAddedAtTheRightEdgeStayWithinTheShape) {
    const std::vector<ShapePoint> three{{0.0f, 0.2f, 0.5f}, {0.5f, 0.9f, 0.5f}, {1.0f, 0.4f, 0.5f}};
    const qor::Point edge{10 + 554, at(1.0f, 0.8f).y};
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed length" : "free length");
        editor.set_fixed_length(fixed);
        editor.set_points(three);
        ctrl_click(edge);
        const std::vector<ShapePoint> got = points();
        ASSERT_EQ(got.size(), 4u);
        for (const ShapePoint& p : got) EXPECT_LE(p.x, 1.0f);
        EXPECT_EQ(got[2].x, 1.0f);
        if (fixed) EXPECT_EQ(got.back(), three.back());
        else EXPECT_NEAR(got.back().y, 0.8f, 0.005f);
    }
}

// A shape holds at most 256 points besides a start it only implies: a full
// one is shown and kept whole, and an edit that would overfill it is refused
// whole rather than done in part.
TEST_F(PointEditor, AFullShapeKeepsEveryPointAndRefusesWhatWouldOverfillIt) {
    constexpr std::size_t kMax = Morvane::MsegEditor::kMaxPoints;
    // n points crowded before x = 0.25 from x0 on, and the end at (1, 0.5).
    auto crowded = [](std::size_t n, float x0) {
        std::vector<ShapePoint> shape;
        for (std::size_t i = 0; i + 1 < n; ++i)
            shape.push_back({x0 + 0.0008f * static_cast<float>(i), i % 2 ? 0.6f : 0.3f, 0.5f});
        shape.push_back({1.0f, 0.5f, 0.5f});
        return shape;
    };
    struct Loaded {
        const char* what;
        bool linked;
        std::vector<ShapePoint> shape;
    };
    for (const Loaded& c : {Loaded{"implied start", false, crowded(kMax, 0.01f)},
                            Loaded{"loop start", true, crowded(kMax, 0.0f)}}) {
        SCOPED_TRACE(c.what);
        editor.set_linked_ends(c.linked);
        editor.set_points(c.shape);
        EXPECT_EQ(editor.point_count(), kMax + 1);
        EXPECT_EQ(points(), c.shape);
        ctrl_click(at(0.6f, 0.9f));   // one more point
        EXPECT_EQ(points(), c.shape);
    }
    editor.set_linked_ends(false);
    // The implied start becomes the shape's own when it is moved: not while the shape is full.
    const std::vector<ShapePoint> full = crowded(kMax, 0.01f);
    editor.set_points(full);
    press_drag(at(0.0f, 0.5f), at(0.0f, 0.9f));
    EXPECT_EQ(points(), full);
    // With room for one, the implied start is not counted against it.
    const std::vector<ShapePoint> one_short = crowded(kMax - 1, 0.01f);
    editor.set_points(one_short);
    ctrl_click(at(0.6f, 0.9f));
    EXPECT_EQ(points().size(), kMax);

    // A step in the last column needs three points: a split at 0.75, (0.75, v) and (1, v).
    editor.set_grid(4, 4);
    editor.set_draw_mode(true);
    for (std::size_t room : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE("room for " + std::to_string(room));
        const std::vector<ShapePoint> shape = crowded(kMax - room, 0.0f);
        editor.set_points(shape);
        const qor::Point p = at(0.8f, 0.75f);
        bench.editor.mouse_move(p.x, p.y, {});
        bench.editor.mouse_down(p.x, p.y, kLeft);
        const qor::Point lower = at(0.9f, 0.25f);   // the same column
        bench.editor.mouse_move(lower.x, lower.y, {});
        bench.editor.mouse_up(lower.x, lower.y);
        const std::vector<ShapePoint> got = points();
        if (room < 3) {
            EXPECT_EQ(got, shape);
            continue;
        }
        ASSERT_EQ(got.size(), kMax);
        const ShapePoint& before = shape[shape.size() - 2];   // the line to the end is split where it was
        const float split = before.y + (0.5f - before.y) * (0.75f - before.x) / (1.0f - before.x);
        expect_points({got.end() - 4, got.end()}, {{0.75f, split}, {0.75f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.5f}});
    }
}

TEST(HarmonicsEditor, BarsFollowThePointerAndKeepTheirPolarityDownToTheFloor) {
    Bench bench(700, 400);
    const qor::MaskImage icon = widget_test::solid_mask(18, 18);
    Morvane::HarmonicsEditor harmonics(49, bench.editor, icon.view(), 18, 44, 274);
    bench.add(harmonics);
    std::array<float, 16> levels{};
    levels.fill(0.5f);
    levels[2] = -0.5f;
    harmonics.set_amplitudes(levels);
    const int levels_bottom = 44 + 250;   // 274 rows less the 24-row polarity strip

    // Bar 2 dragged to the floor keeps its sign; dragged up to the top it is 1.
    bench.drag(18 + 2 * 39 + 10, 44 + 100, {{18 + 2 * 39 + 10, levels_bottom + 10}});
    EXPECT_EQ(harmonics.amplitudes()[2], -1e-20f);
    bench.drag(18 + 2 * 39 + 10, 44, {{18 + 2 * 39 + 10, 0}});
    EXPECT_EQ(harmonics.amplitudes()[2], -1.0f);
    EXPECT_EQ(bench.editor.take_changed(), (std::vector<std::uint32_t>{49, 49, 49}));   // press, floor, top

    // A press on bar 0's polarity cell inverts it; dragging on inverts every crossed bar, no more.
    bench.drag(18 + 10, levels_bottom + 10, {{18 + 3 * 39 + 10, levels_bottom + 10}});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(std::signbit(harmonics.amplitudes()[i]), i <= 3) << i;
    EXPECT_FLOAT_EQ(std::fabs(harmonics.amplitudes()[1]), 0.5f);
    EXPECT_EQ(bench.editor.take_changed().size(), 3u);   // bars 0, 1 and 3; bar 2 was inverted already
}

TEST(HarmonicsEditor, DrawsLevelsPolarityAndTheHoveredBar) {
    Bench bench(700, 300);
    const qor::MaskImage icon = widget_test::solid_mask(18, 18);
    Morvane::HarmonicsEditor harmonics(49, bench.editor, icon.view(), 0, 0, 124);   // 100 rows of levels
    bench.add(harmonics);
    std::array<float, 16> levels{};
    levels[0] = 0.25f;
    levels[1] = -1.0f;
    harmonics.set_amplitudes(levels);
    using H = Morvane::HarmonicsEditor;
    EXPECT_EQ(bench.pixel(10, 80), H::kLit);         // bar 0 from row 75 down
    EXPECT_EQ(bench.pixel(10, 70), H::kBackground);
    EXPECT_EQ(bench.pixel(1, 80), H::kBackground);   // the gap between bars
    EXPECT_EQ(bench.pixel(10, 110), H::kUnlit);      // positive polarity cell
    EXPECT_EQ(bench.pixel(49, 110), H::kLit);        // bar 1 is inverted
    bench.editor.mouse_move(10, 50, {});
    EXPECT_EQ(harmonics.hovered_bar(), 0);
    EXPECT_EQ(bench.pixel(10, 70), H::kUnlit);        // the room above a hovered bar
    EXPECT_EQ(bench.pixel(19, 112), H::kLit);         // its polarity sign
    bench.editor.mouse_move(650, 50, {});
    EXPECT_EQ(harmonics.hovered_bar(), H::kNone);
}

} // namespace
