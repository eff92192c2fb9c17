// Knobs, the modulation ring and the sliders, driven through the window's
// routing as a user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "widget_continuous_fixtures.h"
#include "widget_test_support.h"
#include "widgets/common/palette.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"

namespace {

using widget_test::Bench;
using widget_test::kCtrlLeft;
using widget_test::kLeft;
using widget_test::kRight;
using widget_test::kShiftLeft;
using widget_test::Recorder;
using widget_test::TooltipCall;

constexpr std::uint32_t kKnobId = 7;
// Frame numbers run from 0 to 126, which is why the drag test multiplies a value by 126 to find
// its frame.
constexpr std::uint64_t kFrames = 127;

// A 36-pixel knob at (20, 20): its centre is at (38, 38) in the window.
struct KnobBench {
    // Members are built in declaration order, so bench and strip must stay above knob, whose
    // construction reads both. Declared last, the knob is also destroyed before the recorder its
    // callbacks were made from.
    explicit KnobBench(double default_value = 0.25) : knob(kKnobId, bench.editor, 20, 20, kFrames, strip, 0xFFFFFFFF, default_value) {
        bench.add(knob);
        knob.set_change_callback(calls.change());
        knob.set_tooltip_callback(calls.tooltip());
        knob.set_right_click_callback(calls.right_click());
    }
    Bench bench;
    qor::MaskImage strip = widget_test::knob_strip(36, 36, kFrames);
    Recorder calls;
    Morvane::Knob knob;
};

TEST(Knob, TakesItsSizeFromOneFrameAndRefusesAStripWithoutFrames) {
    KnobBench k;
    EXPECT_EQ(k.knob.bounds, (qor::Rect{20, 20, 56, 56}));
    Bench bench;
    const qor::MaskImage strip = widget_test::knob_strip(36, 36, 2);
    // The frame count of 0 is what gets refused: the strip passed along is valid and has two
    // frames.
    EXPECT_THROW(Morvane::Knob(1, bench.editor, 0, 0, 0, strip, 0xFFFFFFFF, 0.0), std::invalid_argument);
}

struct KnobDrag {
    const char* name;
    std::uint64_t steps;
    double start;
    qor::MouseFlags flags;
    std::vector<int> moves;   // pointer rows relative to the press, in order
    double value;
    double step_position;     // only checked for stepped knobs
};

TEST(Knob, DragsUpwardOverTheFullRangeIn256PixelsAndSnapsToStepsUnlessShiftIsHeld) {
    // Five steps leave four intervals, so 100 pixels up is 100 / 256 * 4 = 1.56, which rounds to
    // position 2 and value 2 / 4 = 0.5. With Shift the same drag counts as 25 pixels and skips the
    // rounding, leaving position 0.39. At 31 pixels the position is 0.48 and rounds back to 0. The
    // row {-40, -100} expects 100 / 256, not 140 / 256, because rows are measured from the press
    // and not from the previous move.
    const KnobDrag cases[] = {
        {"stepped: 100/256 = 1.56 steps snaps to 2", 5, 0.0, kLeft, {-100}, 0.5, 2.0},
        {"stepped with Shift: a quarter as far, between steps", 5, 0.0, kShiftLeft, {-100}, 25.0 / 256, 4 * 25.0 / 256},
        {"stepped: under half a step stays", 5, 0.0, kLeft, {-31}, 0.0, 0.0},
        {"continuous", 0, 0.0, kLeft, {-100}, 100.0 / 256, 0.0},
        {"continuous with Shift", 0, 0.0, kShiftLeft, {-100}, 25.0 / 256, 0.0},
        {"moves add up from the press", 0, 0.0, kLeft, {-40, -100}, 100.0 / 256, 0.0},
        {"down lowers", 0, 0.5, kLeft, {64}, 0.25, 0.0},
        {"limited at the top", 0, 0.9, kLeft, {-100}, 1.0, 0.0},
        {"limited at the bottom", 0, 0.1, kLeft, {-10, 200}, 0.0, 0.0},
    };
    for (const KnobDrag& c : cases) {
        SCOPED_TRACE(c.name);
        KnobBench k;
        k.knob.set_steps(c.steps);
        k.knob.set_value(c.start);
        std::vector<qor::Point> path;
        for (int dy : c.moves) path.push_back({38, 38 + dy});
        k.bench.editor.mouse_down(38, 38, c.flags);
        // The moves carry the Shift state of the press, so a Shift case stays fine for the whole
        // drag; the other flags are sent as false.
        for (const qor::Point& p : path) k.bench.editor.mouse_move(p.x, p.y, {false, false, c.flags.shift, false});
        k.bench.editor.mouse_up(path.back().x, path.back().y);

        EXPECT_DOUBLE_EQ(k.knob.value(), c.value);
        if (c.steps > 1) {
            EXPECT_DOUBLE_EQ(k.knob.step_position(), c.step_position);
        }
        // The frame is the nearest of 0 ... 126: a value of 0.5 gives floor(63.5) = 63, and 100 /
        // 256 gives floor(49.7) = 49.
        EXPECT_EQ(k.knob.frame(), static_cast<std::uint64_t>(std::floor(126 * c.value + 0.5)));
        const bool changed = c.value != c.start;
        const std::vector<std::uint32_t> ids = k.bench.editor.take_changed();
        // How many reports a drag makes depends on its moves, so the count is left open here. A
        // drag that ends on its starting value, such as the 31-pixel one, must report nothing at
        // all.
        EXPECT_EQ(!ids.empty(), changed);
        for (std::uint32_t id : ids) EXPECT_EQ(id, kKnobId);
        // The change callback and the editor's list of changed ids have to agree: one call for
        // each id reported.
        EXPECT_EQ(k.calls.changes, static_cast<int>(ids.size()));
        EXPECT_FALSE(k.knob.pressed());
        EXPECT_EQ(k.bench.editor.capture(), nullptr);
        // The press anchors the tooltip under the knob; the moves only update it.
        ASSERT_FALSE(k.calls.tooltips.empty());
        // The press alone does not change the value, so the first tooltip still shows the start.
        // Its anchor is the knob's middle column, 38, and 12 pixels below its bottom edge at 56.
        EXPECT_EQ(k.calls.tooltips.front(), (TooltipCall{static_cast<float>(c.start), 38, 68}));
        // A tooltip call at (0, 0) stands for an update without a new anchor, so later calls must
        // not carry a position.
        for (std::size_t i = 1; i < k.calls.tooltips.size(); ++i) {
            EXPECT_EQ(k.calls.tooltips[i].x, 0);
            EXPECT_EQ(k.calls.tooltips[i].y, 0);
        }
    }
}

struct Reset {
    const char* name;
    double default_value;
    bool ctrl_click;   // else a double click
    qor::MouseFlags flags;
    double value;      // after the gesture, from 0.75
};

TEST(Knob, CtrlClickAndLeftDoubleClickResetUnlessTheDefaultIsNegative) {
    // A default outside the range is treated differently at each end: 1.5 is limited to 1, while a
    // negative one switches the reset off and leaves 0.75 in place.
    const Reset cases[] = {
        {"Ctrl+click", 0.25, true, kCtrlLeft, 0.25},
        {"double click", 0.25, false, kLeft, 0.25},
        {"a default above 1 resets to 1", 1.5, true, kCtrlLeft, 1.0},
        {"negative default: Ctrl+click does nothing", -1.0, true, kCtrlLeft, 0.75},
        {"negative default: double click does nothing", -1.0, false, kLeft, 0.75},
        {"a right double click is no reset", 0.25, false, kRight, 0.75},
    };
    for (const Reset& c : cases) {
        SCOPED_TRACE(c.name);
        KnobBench k(c.default_value);
        // No case resets to 0.75, so a reset that takes place is visible in the value.
        k.knob.set_value(0.75);
        if (c.ctrl_click)
            k.bench.click(38, 38, c.flags);
        else
            k.bench.double_click(38, 38, c.flags);
        EXPECT_DOUBLE_EQ(k.knob.value(), c.value);
        const bool changed = c.value != 0.75;
        // A whole gesture yields a single report, even a double click with its several button
        // events.
        EXPECT_EQ(k.bench.editor.take_changed(), changed ? std::vector<std::uint32_t>{kKnobId} : std::vector<std::uint32_t>{});
        EXPECT_EQ(k.calls.changes, changed ? 1 : 0);
        if (changed) {
            ASSERT_FALSE(k.calls.tooltips.empty());
            // The last call is compared, since earlier ones in the same gesture may still show the
            // old value.
            EXPECT_EQ(k.calls.tooltips.back(), (TooltipCall{static_cast<float>(c.value), 38, 68}));
        }
    }
}

struct Wheel {
    const char* name;
    std::uint64_t steps;
    double start;
    int notches;
    double value;
};

TEST(Knob, TheWheelStepsADiscreteKnobAndNeverPassesAnEnd) {
    // Five steps lie at 0, 0.25, 0.5, 0.75 and 1. Three notches down from 0.25 would lead to
    // position 1 - 3 = -2 and stop at 0. Step counts of 0 and 1 leave no interval to move by, so
    // the value stays.
    const Wheel cases[] = {
        {"from between steps (3.5 of 4) up to the last", 5, 0.875, 1, 1.0},
        {"at the last step", 5, 1.0, 1, 1.0},
        {"down two steps", 5, 0.5, -2, 0.0},
        {"down past the first", 5, 0.25, -3, 0.0},
        {"two positions", 2, 0.0, 1, 1.0},
        {"a continuous knob ignores the wheel", 0, 0.5, 1, 0.5},
        {"one step is continuous too", 1, 0.5, -1, 0.5},
    };
    for (const Wheel& c : cases) {
        SCOPED_TRACE(c.name);
        KnobBench k;
        k.knob.set_steps(c.steps);
        k.knob.set_value(c.start);
        k.bench.wheel(38, 38, c.notches);
        EXPECT_DOUBLE_EQ(k.knob.value(), c.value);
        // Two notches in one wheel event count as one change, and a knob already at its end
        // reports none.
        EXPECT_EQ(k.bench.editor.take_changed().size(), c.value != c.start ? 1u : 0u);
        EXPECT_EQ(k.calls.changes, c.value != c.start ? 1 : 0);
    }
}

// A ModKnob on a 36-pixel strip with nothing drawn on it, so the window
// shows only the ring. The knob goes at (206, 26): the control covers
// (200, 20) ... (248, 68).
struct ModKnobBench {
    // The black panel lies behind the knob, so a pixel the ring leaves uncovered reads 0xFF000000.
    // The order of the members matters: style takes the address of strip, and knob is built from
    // panel's editor and style.
    ModKnobBench() {
        bench.add(panel);
        panel.add(knob);
        knob.set_drop_callback(calls.drop());
        knob.set_leave_callback(calls.leave());
    }
    // The window pixel of the ring at sweep position t and radius r.
    qor::Point ring_pixel(double t, double r = 22.25) const {
        // The angle runs clockwise from straight down, from 40 degrees at t = 0 to 320 at t = 1,
        // round the centre (224, 44). For t = 0.5 it is 180 degrees, which gives the pixel (224,
        // 21) at the top of the ring.
        const double a = (40.0 + 280.0 * t) * (2.0 * 3.141592653589793 / 360.0);
        return {200 + static_cast<int>(std::floor(24.0 - r * std::sin(a))),
                20 + static_cast<int>(std::floor(24.0 + r * std::cos(a)))};
    }
    std::uint32_t ring_at(double t) {
        const qor::Point p = ring_pixel(t);
        return bench.pixel(p.x, p.y);
    }
    Bench bench;
    widget_test::BlackPanel panel{bench.editor, 400, 300};
    qor::MaskImage strip = widget_test::blank_strip(36, 36, kFrames);
    Morvane::Knob::Style style{kFrames, &strip, 0xFFFFFFFF};
    Morvane::ModKnob knob{kKnobId, bench.editor, style, 206, 26, 0.5};
    Recorder calls;
};

TEST(ModKnob, IsTheKnobGrownBySixPixelsOnEverySide) {
    ModKnobBench m;
    // The knob at (206, 26) is 36 pixels wide and high, so six more on each side give 206 - 6 =
    // 200 up to 242 + 6 = 248, and 20 up to 68 in height.
    EXPECT_EQ(m.knob.bounds, (qor::Rect{200, 20, 248, 68}));
}

struct Ring {
    const char* name;
    // Both ends are offsets from the knob's value, while t0 and t1 are absolute positions on the
    // sweep.
    float lo, hi;
    double value;
    bool shown;
    double t0, t1;
};

TEST(ModKnob, ShowsRangesWiderThanAThousandthAtLeastTwoHundredthsWideAndInsideTheSweep) {
    // The range 0.2 ... 0.202 at value 0.5 has its middle at 0.701, and half of 0.02 on either
    // side gives 0.691 ... 0.711. At value 0.5, -0.3 ... 0.8 would reach 1.3 and is cut to 0.2 ...
    // 1.0. At value 0.9 even the lower end, 1.1, lies past the sweep, so nothing is left to show.
    const Ring cases[] = {
        {"half a thousandth: no ring", 0.2f, 0.2005f, 0.5, false, 0, 0},
        {"two thousandths: widened to 0.02 round the middle", 0.2f, 0.202f, 0.5, true, 0.691, 0.711},
        {"past the end: stops at the end of the sweep", -0.3f, 0.8f, 0.5, true, 0.2, 1.0},
        {"before the start: starts at the beginning", -0.8f, 0.1f, 0.3, true, 0.0, 0.4},
        {"wholly past the end: nothing", 0.2f, 0.3f, 0.9, false, 0, 0},
    };
    for (const Ring& c : cases) {
        SCOPED_TRACE(c.name);
        ModKnobBench m;
        m.knob.set_value(c.value);
        m.knob.set_modulation_range(c.lo, c.hi);
        // Reading any pixel draws the window, and drawing brings the ring up to date. The ring's
        // state has to be read after this.
        m.bench.pixel(0, 0);
        EXPECT_FALSE(m.knob.ring_dirty());
        EXPECT_EQ(m.knob.ring_shown(), c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(m.knob.ring_start(), c.t0, 1e-6);
        EXPECT_NEAR(m.knob.ring_end(), c.t1, 1e-6);
        // Inside a wide ring the colour is exact (a narrow one only partly
        // covers a pixel); just outside it the background stays.
        if (c.t1 - c.t0 >= 0.1) {
            EXPECT_EQ(m.ring_at((c.t0 + c.t1) / 2), Morvane::palette::kModulation);
        } else {
            EXPECT_NE(m.ring_at((c.t0 + c.t1) / 2), 0xFF000000u);
        }
        // The outside pixel is sampled 0.05 away, which is 14 degrees. A ring that starts or stops
        // at an end of the sweep has no such neighbour inside the sweep, so the check is skipped
        // there.
        if (c.t0 > 0.05) {
            EXPECT_EQ(m.ring_at(c.t0 - 0.05), 0xFF000000u);
        }
        if (c.t1 < 0.95) {
            EXPECT_EQ(m.ring_at(c.t1 + 0.05), 0xFF000000u);
        }
    }
}

TEST(ModKnob, ARangePastTheEndDrawsNothingBeyondTheSweep) {
    ModKnobBench m;
    m.knob.set_value(0.9);
    // At value 0.9 this range is 0.8 ... 1.4, so 0.97 lies inside the part that remains after the
    // cut at 1.0.
    m.knob.set_modulation_range(-0.1f, 0.5f);
    EXPECT_EQ(m.ring_at(0.97), Morvane::palette::kModulation);
    // Beyond the end of the 280-degree sweep, below the knob on the right.
    EXPECT_EQ(m.ring_at(1.05), 0xFF000000u);
    // These two positions are at 334 and 348 degrees, in the gap between the sweep's end at 320
    // and its start at 40.
    EXPECT_EQ(m.ring_at(1.10), 0xFF000000u);
}

TEST(ModKnob, RebuildsItsRingOnlyAfterAChangeAndDragsItsKnob) {
    ModKnobBench m;
    m.knob.set_value(0.5);
    m.knob.set_modulation_range(-0.1f, 0.1f);
    m.bench.pixel(0, 0);
    EXPECT_FALSE(m.knob.ring_dirty());
    m.bench.pixel(0, 0);
    EXPECT_FALSE(m.knob.ring_dirty());

    // 64 pixels up from the middle of the knob (224, 44): a quarter more.
    m.bench.drag(224, 44, {{224, 20}, {224, -20}});
    EXPECT_DOUBLE_EQ(m.knob.value(), 0.75);
    // This must come before the next pixel read, because that read redraws the ring and clears the
    // flag.
    EXPECT_TRUE(m.knob.ring_dirty());
    EXPECT_FALSE(m.bench.editor.take_changed().empty());
    EXPECT_EQ(m.bench.editor.capture(), nullptr);
    // The ring followed the knob.
    EXPECT_EQ(m.ring_at(0.75), Morvane::palette::kModulation);
    // The ring covered 0.4 ... 0.6 before the drag and covers 0.65 ... 0.85 after it, so the old
    // middle must be black again.
    EXPECT_EQ(m.ring_at(0.5), 0xFF000000u);
}

TEST(ModKnob, LightsTheWholeSweepWhileADragHoversAndHandsTheDropOn) {
    ModKnobBench m;
    m.bench.editor.start_drag(9, {});
    m.bench.editor.mouse_move(224, 44, {});
    EXPECT_TRUE(m.knob.highlighted());
    // No modulation range is set in this test, so the colour near both ends of the sweep can come
    // from the highlight alone.
    EXPECT_EQ(m.ring_at(0.02), Morvane::palette::kHighlight);
    EXPECT_EQ(m.ring_at(0.98), Morvane::palette::kHighlight);

    m.bench.editor.mouse_move(300, 44, {});   // away: the highlight goes, nothing dropped
    EXPECT_FALSE(m.knob.highlighted());
    EXPECT_EQ(m.ring_at(0.5), 0xFF000000u);
    EXPECT_TRUE(m.calls.drops.empty());

    m.bench.editor.mouse_move(224, 44, {});
    m.bench.editor.mouse_up(224, 44);
    // The number given to start_drag arrives once. Leaving and entering again beforehand must not
    // add a drop.
    EXPECT_EQ(m.calls.drops, std::vector<unsigned>{9});
    EXPECT_FALSE(m.knob.highlighted());
    EXPECT_EQ(m.ring_at(0.5), 0xFF000000u);
}

// A slider 100 x 12 at (20, 100) with a 10 x 8 handle: positions 0 ... 90.
struct SliderBench {
    // The handle can travel 100 - 10 = 90 columns, which is the range of positions; the default of
    // 45 is its middle. handle is declared before slider because its view is needed to build the
    // slider.
    explicit SliderBench(int default_position = 45) : slider(3, bench.editor, 20, 100, 100, 12, handle.view(), default_position) {
        bench.add(slider);
        slider.set_right_click_callback(calls.right_click());
        slider.set_tooltip_callback(calls.tooltip());
    }
    Bench bench;
    qor::MaskImage handle = widget_test::solid_mask(10, 8);
    Recorder calls;
    Morvane::HSliderControl slider;
};

struct SliderPress {
    const char* name;
    int x;          // local column of the press, handle at 45 ... 54
    float position;
};

TEST(HSliderControl, APressOnTheHandleKeepsItAndBesideItCentresItOnThePointer) {
    // Beside the handle, the new position is the pressed column less half the handle's width: 55 -
    // 5 = 50 and 44 - 5 = 39. Column 2 would give -3 and is limited to 0; column 99 would give 94
    // and is limited to 90.
    const SliderPress cases[] = {
        {"on the handle's left edge", 45, 45},
        {"on the handle's right edge", 54, 45},
        {"just right of the handle", 55, 50},
        {"just left of the handle", 44, 39},
        {"far left: limited to 0", 2, 0},
        {"far right: limited to the range", 99, 90},
    };
    for (const SliderPress& c : cases) {
        SCOPED_TRACE(c.name);
        SliderBench s;
        s.slider.set_value(0.5);
        ASSERT_EQ(s.slider.position(), 45);
        s.bench.click(20 + c.x, 106);
        EXPECT_EQ(s.slider.position(), c.position);
        EXPECT_EQ(s.bench.editor.take_changed().size(), c.position != 45 ? 1u : 0u);
        // The press anchors the tooltip under the slider's middle.
        ASSERT_EQ(s.calls.tooltips.size(), 1u);
        // The tooltip already shows the value after the press, position / 90. Its anchor is column
        // 20 + 50 = 70, four pixels below the bottom edge at 112.
        EXPECT_EQ(s.calls.tooltips[0], (TooltipCall{c.position / 90.0f, 70, 116}));
    }
}

struct SliderDrag {
    const char* name;
    qor::MouseFlags flags;
    int dx;
    float position;
};

TEST(HSliderControl, DragsByPixelsAndByQuartersWithShiftTruncatingTowardZero) {
    // With Shift the distance is divided by four and cut toward zero: 3 / 4 is 0, and -7 / 4 is
    // -1, so 45 becomes 44. Rounding down would give 43.
    const SliderDrag cases[] = {
        {"20 right", kLeft, 20, 65},
        {"20 left", kLeft, -20, 25},
        {"Shift: 20 right is 5", kShiftLeft, 20, 50},
        {"Shift: 3 right is nothing", kShiftLeft, 3, 45},
        {"Shift: 7 left is 1 (toward zero)", kShiftLeft, -7, 44},
        {"limited at the end", kLeft, 80, 90},
    };
    for (const SliderDrag& c : cases) {
        SCOPED_TRACE(c.name);
        SliderBench s;
        s.slider.set_value(0.5);
        // Window column 70 is local column 50, on the handle at 45 ... 54, so the press moves
        // nothing and the result comes from the drag alone.
        s.bench.drag(70, 106, {{70 + c.dx, 106}}, c.flags);
        EXPECT_EQ(s.slider.position(), c.position);
        EXPECT_EQ(s.bench.editor.take_changed().size(), c.position != 45 ? 1u : 0u);
        EXPECT_FALSE(s.slider.dragging());
        EXPECT_EQ(s.bench.editor.capture(), nullptr);
    }
}

TEST(HSliderControl, ResetsToItsDefaultPositionByCtrlClickAndDoubleClickWhenItHasOne) {
    // A default past the track's end is kept at the end.
    for (const int default_position : {30, -1, 120}) {
        for (const bool ctrl : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "default " << default_position << (ctrl ? ", Ctrl+click" : ", double click"));
            SliderBench s(default_position);
            // A value of 1 puts the handle at window columns 110 ... 119, so the press at 115
            // lands on it and leaves position 90. Whatever changes after that is the reset.
            s.slider.set_value(1.0);
            if (ctrl)
                s.bench.click(115, 106, kCtrlLeft);
            else
                s.bench.double_click(115, 106);
            EXPECT_EQ(s.slider.position(), default_position < 0 ? 90 : std::min(default_position, 90));
            // If the default of 120 were not limited, the value would be 120 / 90, above 1.
            EXPECT_LE(s.slider.value(), 1.0);
        }
    }
}

// A pan slider over an 80 x 6 track at (20, 150): positions 0 ... 80, centre 40.
struct PanBench {
    PanBench() {
        bench.add(pan);
        pan.set_tooltip_callback(calls.tooltip());
    }
    // pan is built from bench.editor and the track's view, so both must be declared before it.
    Bench bench;
    qor::MaskImage track = widget_test::solid_mask(80, 6);
    Recorder calls;
    Morvane::PanSliderControl pan{5, bench.editor, 20, 150, track.view()};
};

TEST(PanSliderControl, FollowsThePointerAndResetsToTheCentre) {
    PanBench p;
    EXPECT_EQ(p.pan.position(), 40);
    EXPECT_EQ(p.pan.bounds, (qor::Rect{20, 150, 100, 162}));

    p.bench.drag(30, 152, {{45, 152}, {10, 152}});   // jumps to 10, then 25, then past the left end
    EXPECT_EQ(p.pan.position(), 0);
    // Each of the three positions, 10, 25 and 0, differs from the one before, so the press and
    // both moves report a change.
    EXPECT_EQ(p.bench.editor.take_changed().size(), 3u);
    // Anchored on the press, updated on every move.
    ASSERT_EQ(p.calls.tooltips.size(), 3u);
    // The press at window column 30 is position 10 of 80. The anchor is the middle column, 20 + 40
    // = 60, four pixels below the bottom edge at 162.
    EXPECT_EQ(p.calls.tooltips[0], (TooltipCall{10.0f / 80, 60, 166}));
    EXPECT_EQ(p.calls.tooltips[2], (TooltipCall{0.0f, 0, 0}));

    // The pan is at 0 here, and column 50 alone would mean position 30, so ending on 40 shows that
    // Ctrl+click resets instead of following the pointer.
    p.bench.click(50, 152, kCtrlLeft);
    EXPECT_EQ(p.pan.position(), 40);
    p.pan.set_value(1.0);
    p.bench.double_click(90, 152);   // the press moves it to 70, the double click back
    EXPECT_EQ(p.pan.position(), 40);
}

} // namespace
