// Spin buttons, the amount and phase bars and the ratio display, driven
// through the window's routing as a user drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/gui/toolkit_font.h"
#include "widget_continuous_fixtures.h"
#include "widget_test_support.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/one_decimal.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/common/palette.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"

namespace {

using widget_test::Bench;
using widget_test::kCtrlLeft;
using widget_test::kLeft;
using widget_test::kRight;
using widget_test::kShiftLeft;
using widget_test::Recorder;
using widget_test::TooltipCall;

// The id the spin button is built with. The reset test expects exactly this id back from the
// editor's change log.
constexpr std::uint32_t kSpinId = 11;

// A 40-pixel spin button at (20, 20); its middle is at (40, 30).
template <class Spin = Morvane::SpinButton>
struct SpinBench {
    // No argument says which Spin is meant, so SpinBench s(0, 7) takes the default kind.
    SpinBench(int minimum, int maximum, int default_value = 0)
        : spin(kSpinId, bench.editor, 20, 20, 40, qor::toolkit_font(), minimum, maximum, default_value) {
        bench.add(spin);
    }
    // Declared before spin, whose constructor takes bench.editor. Members are built in this order
    // and destroyed in reverse, so the editor also outlives the button.
    Bench bench;
    Spin spin;
};

// dy is in window pixels and grows downward, so a drag upward is negative and raises the value.
// The last number is what the button should hold after the release.
struct SpinDrag {
    const char* name;
    int minimum, maximum, start, dy, value;
};

TEST(SpinButton, DragsOneStepPer8PixelsOrPer24OverRangesOfTenOrLess) {
    // The travel divided by 8 or 24, cut toward zero, is added to the start and then limited. 80
    // up over 0 ... 7 is 80 / 24 = 3 steps; 48 up is 2 steps over 0 ... 10 but 48 / 8 = 6 over 0
    // ... 11. 100 down from -20 is 12 steps, to -32, which stops at -24.
    const SpinDrag cases[] = {
        {"-24 ... 24, 80 up", -24, 24, 0, -80, 10},
        {"0 ... 7, 80 up", 0, 7, 0, -80, 3},
        {"7 pixels up is no step", -24, 24, 0, -7, 0},
        {"7 pixels down is no step (toward zero)", -24, 24, 0, 7, 0},
        {"9 pixels down", -24, 24, 0, 9, -1},
        {"a range of exactly 10 is small", 0, 10, 0, -48, 2},
        {"a range of 11 is not", 0, 11, 0, -48, 6},
        {"limited at the top", 0, 7, 5, -200, 7},
        {"limited at the bottom", -24, 24, -20, 100, -24},
    };
    for (const SpinDrag& c : cases) {
        SCOPED_TRACE(c.name);
        SpinBench s(c.minimum, c.maximum);
        s.spin.set_value(c.start);
        // Two moves show that the steps come from the whole distance since the press. Over 0 ... 7
        // the two halves of 80 pixels, counted apart, would give 1 + 1 steps instead of 3.
        s.bench.drag(40, 30, {{40, 30 + c.dy / 2}, {40, 30 + c.dy}});
        EXPECT_EQ(s.spin.value(), c.value);
        const std::vector<std::uint32_t> ids = s.bench.editor.take_changed();
        // Only emptiness is compared, since a drag of several moves may report more than once.
        EXPECT_EQ(ids.empty(), c.value == c.start);
        // The release has to give the mouse capture back, or later mouse events would still go to
        // this button.
        EXPECT_EQ(s.bench.editor.capture(), nullptr);
    }
}

// The last number is the expected setting after a single wheel event of that many notches.
struct SpinWheel {
    const char* name;
    int minimum, maximum, start, notches, value;
};

TEST(SpinButton, RefusesARangeWhoseMinimumIsAboveItsMaximum) {
    Bench bench;
    // The constructor itself refuses 5 ... 4, so no button with an empty range can come to exist.
    EXPECT_THROW(Morvane::SpinButton(1, bench.editor, 0, 0, 40, qor::toolkit_font(), 5, 4, 5), std::invalid_argument);
    // A range of one value is allowed. The default of 0 lies outside it and is brought to 3.
    Morvane::SpinButton single(1, bench.editor, 0, 0, 40, qor::toolkit_font(), 3, 3, 0);
    EXPECT_EQ(single.value(), 3);
}

TEST(SpinButton, TheWheelStepsByOneAndStopsAtTheLimits) {
    const SpinWheel cases[] = {
        {"up one", 0, 7, 3, 1, 4},
        {"down one", 0, 7, 3, -1, 2},
        {"up past the top", 0, 7, 6, 3, 7},
        {"at the top", 0, 7, 7, 1, 7},
        {"at the bottom", -24, 24, -24, -1, -24},
    };
    for (const SpinWheel& c : cases) {
        SCOPED_TRACE(c.name);
        SpinBench s(c.minimum, c.maximum);
        // Setting the value from code must not report: the count below expects one id from the
        // wheel alone, and none when the value already sits at its limit.
        s.spin.set_value(c.start);
        s.bench.wheel(40, 30, c.notches);
        EXPECT_EQ(s.spin.value(), c.value);
        // Three notches up from 6 arrive as one event, stop at 7 and make one report, not three.
        EXPECT_EQ(s.bench.editor.take_changed().size(), c.value != c.start ? 1u : 0u);
    }
}

// A reset goes to the default given to the constructor, here 2, and not to zero or the minimum.
TEST(SpinButton, CtrlClickAndADoubleClickOfEitherButtonReset) {
    struct Case {
        const char* name;
        bool ctrl_click;
        qor::MouseFlags flags;
    };
    for (const Case& c : {Case{"Ctrl+click", true, kCtrlLeft}, Case{"left double click", false, kLeft},
                          Case{"right double click", false, kRight}}) {
        SCOPED_TRACE(c.name);
        SpinBench s(-24, 24, 2);
        s.spin.set_value(-5);
        if (c.ctrl_click)
            s.bench.click(40, 30, c.flags);
        else
            s.bench.double_click(40, 30, c.flags);
        EXPECT_EQ(s.spin.value(), 2);
        // A double click begins with a plain press and release. These must leave the log empty, or
        // the list would hold more than the one id.
        EXPECT_EQ(s.bench.editor.take_changed(), std::vector<std::uint32_t>{kSpinId});
    }
}

TEST(SpinButton, HoverFollowsThePointer) {
    SpinBench s(0, 7);
    s.bench.editor.mouse_move(40, 30, {});
    EXPECT_TRUE(s.spin.hovered());
    // The button covers columns 20 to 59, so this move lands outside it and has to end the hover.
    s.bench.editor.mouse_move(200, 30, {});
    EXPECT_FALSE(s.spin.hovered());
}

TEST(SpinButton, ShowsAModulationMarkerForRangesOfAThousandthOrMore) {
    struct Case {
        float lo, hi;
        bool marked;
    };
    // The width hi - lo decides, wherever the range lies: 0.5 to 0.502 is 0.002 wide and is
    // marked, 0 to 0.0009 falls short, and a range with equal ends has nothing to mark.
    for (const Case& c : {Case{0.0f, 0.0009f, false}, Case{0.5f, 0.502f, true}, Case{-0.2f, 0.1f, true},
                          Case{0.3f, 0.3f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.lo << " ... " << c.hi);
        SpinBench s(0, 7);
        s.spin.set_modulation_range(c.lo, c.hi);
        EXPECT_EQ(s.spin.modulated(), c.marked);
    }
}

// The value goes straight to text() and is not set on the button, so the button's own setting
// plays no part in the result.
template <class Spin>
std::string spin_text(int minimum, int maximum, int value) {
    Bench bench;
    Spin spin(1, bench.editor, 0, 0, 40, qor::toolkit_font(), minimum, maximum, 0);
    Morvane::SpinText room{};
    // The text is copied into a string before room and spin go out of scope, so the result depends
    // on neither.
    return std::string(spin.text(value, room));
}

TEST(SpinButton, EachKindWritesItsOwnText) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The plus depends on the range: 10 in -24 ... 24 is written +10, but 3 in 0 ... 7 has no
    // sign. A note's octave is note / 12 rounded down, less 1: 60 gives 5 - 1 = 4, and -1 gives -1
    // - 1 = -2, where cutting toward zero would write B-1.
    const Case cases[] = {
        {"bipolar positive gets a plus", spin_text<Morvane::SpinButton>(-24, 24, 10), "+10"},
        {"bipolar zero", spin_text<Morvane::SpinButton>(-24, 24, 0), "0"},
        {"bipolar negative", spin_text<Morvane::SpinButton>(-24, 24, -5), "-5"},
        {"unipolar positive has no plus", spin_text<Morvane::SpinButton>(0, 7, 3), "3"},
        {"middle C", spin_text<Morvane::MidiNoteSpinButton>(0, 127, 60), "C4"},
        {"a sharp", spin_text<Morvane::MidiNoteSpinButton>(0, 127, 61), "C#4"},
        {"the lowest note", spin_text<Morvane::MidiNoteSpinButton>(0, 127, 0), "C-1"},
        {"the highest note", spin_text<Morvane::MidiNoteSpinButton>(0, 127, 127), "G9"},
        {"below note 0 the octaves count on down", spin_text<Morvane::MidiNoteSpinButton>(-12, 127, -1), "B-2"},
        {"note -12", spin_text<Morvane::MidiNoteSpinButton>(-12, 127, -12), "C-2"},
        {"unison 0 is one voice", spin_text<Morvane::UnisonSpinButton>(0, 4, 0), "1"},
        {"unison 3 is five voices", spin_text<Morvane::UnisonSpinButton>(0, 4, 3), "5"},
        {"unison 4 is seven voices", spin_text<Morvane::UnisonSpinButton>(0, 4, 4), "7"},
        {"a unison setting past the table", spin_text<Morvane::UnisonSpinButton>(0, 9, 5), "?"},
        {"a negative unison setting", spin_text<Morvane::UnisonSpinButton>(-1, 4, -1), "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(HBarWidget, WritesOneDecimalWithTheSignBitAndGivesUpAtAMillion) {
    struct Case {
        float x;
        const char* text;
    };
    // Ties round away from zero: -3.25 is exact in binary and gives -3.3. The minus follows the
    // sign of the input, not of the rounded number, so -0.04 keeps it. 99.96 carries into a new
    // digit. From a million up in size, and for NaN, the text is a question mark.
    const Case cases[] = {
        {0.0f, "0.0"},       {-0.0f, "-0.0"},         {-0.04f, "-0.0"},       {12.34f, "12.3"},
        {0.05f, "0.1"},      {-3.25f, "-3.3"},        {99.96f, "100.0"},      {999999.9f, "999999.9"},
        {1e6f, "?"},         {-2e6f, "?"},            {std::numeric_limits<float>::quiet_NaN(), "?"},
    };
    for (const Case& c : cases) {
        Morvane::DecimalText room{};
        EXPECT_EQ(Morvane::format_one_decimal(c.x, room), c.text) << c.x;
    }
}

// A 100-pixel amount bar at (20, 60): its track is 96 pixels, from window column 22.
struct BarBench {
    BarBench() {
        bench.add(bar);
        bar.set_change_callback(calls.change());
    }
    Bench bench;
    // Declared before bar, which is handed a callback into it, so the recorder is still there
    // while the bar is destroyed.
    Recorder calls;
    Morvane::HBarWidget bar{bench.editor, 20, 60, 100, qor::toolkit_font()};
};

struct BarPress {
    const char* name;
    float start;
    qor::MouseFlags flags;
    int x;   // local column
    float value;
};

TEST(HBarWidget, APressJumpsToThePointerOnTheSideOfTheSignUnlessShiftOrCtrlIsHeld) {
    // Column 50 lies (50 - 2) / 96 = 0.5 along the track, the same from both ends. That a negative
    // amount is measured from the right end shows in the last case: column 0 is more than the full
    // track away and gives -1, not 0. Column 99 gives 97 / 96 and is limited to 1.
    const BarPress cases[] = {
        {"positive: to the pointer", 0.2f, kLeft, 50, 0.5f},
        {"negative: to the pointer, from the right", -0.2f, kLeft, 50, -0.5f},
        {"Shift keeps the value", 0.2f, kShiftLeft, 50, 0.2f},
        {"Ctrl resets to 0", -0.6f, kCtrlLeft, 50, 0.0f},
        {"past the track's right end: limited to 1", 0.2f, kLeft, 99, 1.0f},
        {"left of the track, negative: limited to -1", -0.2f, kLeft, 0, -1.0f},
    };
    for (const BarPress& c : cases) {
        SCOPED_TRACE(c.name);
        BarBench b;
        b.bar.set_display_value(c.start);
        b.bench.click(20 + c.x, 70, c.flags);
        EXPECT_FLOAT_EQ(b.bar.value(), c.value);
        // A press reports once, even when Shift leaves the amount as it was; set_display_value
        // adds no report of its own.
        EXPECT_EQ(b.calls.changes, 1);
        EXPECT_FALSE(b.bar.dragging());
    }
}

TEST(HBarWidget, DragsByTheDistanceAQuarterAsFastWithShiftAndResetsOnADoubleClick) {
    struct Case {
        const char* name;
        qor::MouseFlags flags;
        int dx;
        float value;
    };
    // 24 pixels of the 96-pixel track are 0.25. With Shift they count as 6 pixels, which is 0.0625
    // and gives 0.5625. 200 pixels would lead to about 2.6, so the limit of 1 applies.
    const Case cases[] = {
        {"24 right from the middle", kLeft, 24, 0.75f},
        {"Shift: 24 right", kShiftLeft, 24, 0.5625f},
        {"limited at 1", kLeft, 200, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarBench b;
        // A press at local column 50 jumps to 0.5 as well, so starting there leaves the drag's
        // distance as the only thing that changes the amount.
        b.bar.set_display_value(0.5f);
        b.bench.drag(20 + 50, 70, {{20 + 50 + c.dx, 70}}, c.flags);
        EXPECT_FLOAT_EQ(b.bar.value(), c.value);
    }
    BarBench b;
    b.bar.set_display_value(0.5f);
    // The first press of the gesture lands on 0.5 again; the double click that follows must then
    // give exactly 0.
    b.bench.double_click(70, 70);
    EXPECT_EQ(b.bar.value(), 0.0f);
}

TEST(HBarWidget, ABarTooNarrowForATrackKeepsItsAmountUnderPressesAndDrags) {
    struct Case {
        int width, x, dx;
    };
    // A 100-pixel bar has a 96-pixel track, so 4 pixels go to its edges. Widths 4, 3 and 1
    // therefore leave 0, -1 and -3 pixels, and neither a position nor a distance can be divided by
    // such a track.
    for (const Case& c : {Case{4, 2, 0}, Case{4, 3, 5}, Case{4, 1, -5}, Case{3, 2, 1}, Case{1, 0, 3}}) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << ", press at " << c.x << ", drag by " << c.dx);
        Bench bench;
        Recorder calls;
        Morvane::HBarWidget bar(bench.editor, 20, 60, c.width, qor::toolkit_font());
        bench.add(bar);
        bar.set_change_callback(calls.change());
        bar.set_display_value(0.25f);
        bench.drag(20 + c.x, 70, {{20 + c.x + c.dx, 70}});
        // Compared exactly, because the amount must be untouched and not merely close; 0.25 has an
        // exact binary form.
        EXPECT_EQ(bar.value(), 0.25f);
        EXPECT_EQ(calls.changes, 1);   // the press still reports, as any press does
    }
}

TEST(HBarWidget, TheDisplayValueIsTheAmountTimesTheScale) {
    BarBench b;
    b.bar.set_scale_and_unit(100.0f, "%");
    // Setting divides by the scale: 12.34 / 100 = 0.1234. The limit comes after the division, so
    // -250 / 100 = -2.5 ends as -1.
    b.bar.set_display_value(12.34f);
    EXPECT_FLOAT_EQ(b.bar.value(), 0.1234f);
    b.bar.set_display_value(-250.0f);
    EXPECT_EQ(b.bar.value(), -1.0f);
    // A scale of 0 would leave nothing to divide by, so it is refused when it is set.
    EXPECT_THROW(b.bar.set_scale_and_unit(0.0f, "%"), std::invalid_argument);
}

// A phase bar 82 x 24 at (20, 200) with the indicator row at 24.
struct PhaseBench {
    PhaseBench() { bench.add(phase); }
    Bench bench;
    Morvane::PhaseHBarWidget phase{13, bench.editor, 20, 200, 82, 24, 24, qor::toolkit_font()};
};

TEST(PhaseHBarWidget, TheWheelStepsThroughQuarterTurnsUpToFree) {
    struct Case {
        int start, notches, phase;
    };
    // The stops are 0, 90, 180, 270 and 360, the last being Free. From between two stops the first
    // notch goes to the next stop in its direction: 45 goes up to 90 or down to 0, and 100 goes
    // down to 90. Nothing wraps: 360 stays put going up, and 0 going down.
    const Case cases[] = {{45, 1, 90}, {45, -1, 0}, {270, 1, 360}, {360, 1, 360}, {0, -1, 0},
                          {100, -1, 90}, {360, -2, 180}, {0, 3, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " by " << c.notches);
        PhaseBench p;
        p.phase.set_phase(c.start);
        p.bench.wheel(60, 210, c.notches);
        EXPECT_EQ(p.phase.phase(), c.phase);
        // Several notches in one event make one report, and a notch against an end stop makes
        // none.
        EXPECT_EQ(p.bench.editor.take_changed().size(), c.phase != c.start ? 1u : 0u);
    }
}

TEST(PhaseHBarWidget, DragsFourDegreesAPixelSnappedToQuartersOrByDegreesWithShift) {
    struct Case {
        const char* name;
        int start;
        qor::MouseFlags flags;
        int dx, phase;
    };
    // The degrees travelled are added to the start and the sum goes to the nearest quarter: 10
    // pixels are 40 degrees and fall back to 0, 12 are 48 and reach 90, 56 are 224, just under
    // 225, and stay at 180. The Ctrl drag reaches 180 + 48 = 228 and so snaps to 270. Shift also
    // leaves out the snapping, so 10 degrees stay 10.
    const Case cases[] = {
        {"10 pixels is under an eighth turn", 0, kLeft, 10, 0},
        {"12 pixels snaps to 90", 0, kLeft, 12, 90},
        {"56 pixels snaps to 180", 0, kLeft, 56, 180},
        {"far right: Free", 0, kLeft, 100, 360},
        {"12 back from 90 snaps to 0", 90, kLeft, -12, 0},
        {"30 back from 0 stays (toward zero)", 0, kLeft, -30, 0},
        {"Shift: one degree a pixel", 0, kShiftLeft, 10, 10},
        {"Shift: limited at Free", 350, kShiftLeft, 30, 360},
        {"Ctrl is no reset here", 180, kCtrlLeft, 12, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseBench p;
        p.phase.set_phase(c.start);
        p.bench.drag(40, 210, {{40 + c.dx, 210}}, c.flags);
        EXPECT_EQ(p.phase.phase(), c.phase);
    }
}

// A ratio display at (100, 100) over 10-pixel digits: the integer part lies
// left of local column 28, tenths to 42, hundredths to 54, thousandths after.
struct RatioBench {
    // The two drop callbacks capture this, so a RatioBench must stay where it was built and not be
    // copied or moved.
    RatioBench() {
        bench.add(ratio);
        ratio.set_integer_drop_callback([this](unsigned p) { integer_drops.push_back(p); });
        ratio.set_fraction_drop_callback([this](unsigned p) { fraction_drops.push_back(p); });
        ratio.set_tooltip_callback(calls.tooltip());
        ratio.set_leave_callback(calls.leave());
    }
    Bench bench;
    // Declared ahead of ratio, whose constructor is given this strip.
    qor::MaskImage digits = widget_test::digit_strip(10, 20);
    Recorder calls;
    Morvane::RatioWidget ratio{17, bench.editor, digits, 100, 100};
    std::vector<unsigned> integer_drops;
    std::vector<unsigned> fraction_drops;
};

TEST(RatioWidget, TheEditorsRatioIsRoundedToThousandthsAndKeptInRange) {
    struct Case {
        double ratio;
        int value;
    };
    // value() counts in thousandths: 0.0016 is 1.6 and rounds to 2. The range runs from 1 to
    // 16000, so zero and negative ratios become 1 and 20.0 becomes 16000.
    for (const Case& c : {Case{2.5, 2500}, Case{0.0016, 2}, Case{0.0014, 1}, Case{16.0, 16000}, Case{20.0, 16000},
                          Case{0.0, 1}, Case{-1.0, 1}}) {
        SCOPED_TRACE(c.ratio);
        RatioBench r;
        r.ratio.set_value(c.ratio);
        EXPECT_EQ(r.ratio.value(), c.value);
        // A ratio set from code is not reported back as if the user had changed it.
        EXPECT_TRUE(r.bench.editor.take_changed().empty());
    }
}

TEST(RatioWidget, ThePointersColumnPicksTheDigitItChanges) {
    RatioBench r;
    struct Case {
        int x, step;
    };
    // Both sides of each border are tried: 27 and 28, 41 and 42, 53 and 54. Steps are in
    // thousandths, so 1000 moves the integer part by one.
    for (const Case& c : {Case{0, 1000}, Case{27, 1000}, Case{28, 100}, Case{41, 100}, Case{42, 10}, Case{53, 10},
                          Case{54, 1}, Case{75, 1}})
        EXPECT_EQ(r.ratio.step_at(c.x), c.step) << c.x;
}

TEST(RatioWidget, ADoubleClickClearsTheFractionOrOnTheIntegerPartGoesBackToOne) {
    struct Case {
        const char* name;
        int start, x, value;
    };
    // Columns 40 and 60 lie on different digits, yet either clears the whole fraction: 12345
    // becomes 12000. For 250 the integer part left over would be 0, which is below the range, so
    // the result is 1000.
    const Case cases[] = {
        {"fraction of 2.5", 2500, 40, 2000},
        {"integer part of 2.5", 2500, 5, 1000},
        {"fraction of 1.5: below 2 goes to 1", 1500, 60, 1000},
        {"fraction of 0.25", 250, 60, 1000},
        {"fraction of 12.345", 12345, 30, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatioBench r;
        r.ratio.set_value(c.start / 1000.0);
        r.bench.double_click(100 + c.x, 110);
        EXPECT_EQ(r.ratio.value(), c.value);
        EXPECT_FALSE(r.bench.editor.take_changed().empty());
        // Ctrl+click is the same gesture.
        r.ratio.set_value(c.start / 1000.0);
        r.bench.click(100 + c.x, 110, kCtrlLeft);
        EXPECT_EQ(r.ratio.value(), c.value);
    }
}

TEST(RatioWidget, DragsTheDigitUnderThePressOneStepPer16PixelsWithinItsLimits) {
    struct Case {
        const char* name;
        int start, x, dy, value;
    };
    // The travel / 16, cut toward zero, is multiplied by the step of the digit: 32 up at column 30
    // is 2 * 100, from 2500 to 2700. 3 less 3 and 1000 less 1000 both reach 0, which the lower
    // limit turns into 1.
    const Case cases[] = {
        {"32 up on the integer part", 2500, 5, -32, 4500},
        {"32 up on the tenths", 2500, 30, -32, 2700},
        {"15 up is no step", 2500, 5, -15, 2500},
        {"17 down on the thousandths (toward zero)", 2500, 60, 17, 2499},
        {"limited at 16", 15500, 5, -32, 16000},
        {"below 2 thousandths drops to 1", 3, 60, 48, 1},
        {"a whole step down from 1.000 drops to 1", 1000, 5, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatioBench r;
        r.ratio.set_value(c.start / 1000.0);
        r.bench.drag(100 + c.x, 110, {{100 + c.x, 110 + c.dy}});
        EXPECT_EQ(r.ratio.value(), c.value);
        EXPECT_EQ(r.bench.editor.take_changed().empty(), c.value == c.start);
        // Ends the test here if no tooltip came, because front() on an empty vector is undefined.
        ASSERT_FALSE(r.calls.tooltips.empty());
        // The first tooltip carries the value from before any step, in thousandths. It sits (38,
        // 32) from the display's corner, whichever column was pressed.
        EXPECT_EQ(r.calls.tooltips.front(), (TooltipCall{static_cast<float>(c.start), 138, 132}));
        EXPECT_EQ(r.bench.editor.capture(), nullptr);
    }
}

TEST(RatioWidget, TheWheelStepsTheDigitUnderThePointer) {
    struct Case {
        int start, x, notches, value;
    };
    // The notches are multiplied by the step of the digit: one notch at column 5 adds 1000. 15999
    // at column 30 would become 16099 and is limited to 16000.
    for (const Case& c : {Case{2500, 5, 1, 3500}, Case{2500, 60, -1, 2499}, Case{3, 60, -2, 1}, Case{1, 60, 1, 2},
                          Case{15999, 30, 1, 16000}}) {
        SCOPED_TRACE(::testing::Message() << c.start << " at " << c.x << " by " << c.notches);
        RatioBench r;
        r.ratio.set_value(c.start / 1000.0);
        r.bench.wheel(100 + c.x, 110, c.notches);
        EXPECT_EQ(r.ratio.value(), c.value);
    }
}

TEST(RatioWidget, ADropGoesToThePartUnderThePointer) {
    struct Case {
        const char* name;
        std::vector<int> path;   // local columns the drag crosses; released at the last
        std::vector<unsigned> integer, fraction;
    };
    // The last column alone decides who gets the drop, and the other list must stay empty. A
    // braced {5} is a vector holding the one element 5, not five zeros.
    const Case cases[] = {
        {"on the integer part", {5}, {21}, {}},
        {"on the fraction", {40}, {}, {21}},
        {"crossing to the fraction", {5, 20, 40}, {}, {21}},
        {"crossing back to the integer part", {60, 5}, {21}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatioBench r;
        // 21 stands for the dragged thing; the drop callback must be handed this same number.
        r.bench.editor.start_drag(21, {});
        for (int x : c.path) r.bench.editor.mouse_move(100 + x, 110, {});
        // Column 28 is the first one of the fraction. The part is checked before the release,
        // since the drop sets it back to none.
        const auto expected_part = c.path.back() < 28 ? Morvane::RatioWidget::Part::integer : Morvane::RatioWidget::Part::fraction;
        EXPECT_EQ(r.ratio.active_part(), expected_part);
        r.bench.editor.mouse_up(100 + c.path.back(), 110);
        EXPECT_EQ(r.integer_drops, c.integer);
        EXPECT_EQ(r.fraction_drops, c.fraction);
        EXPECT_EQ(r.ratio.active_part(), Morvane::RatioWidget::Part::none);
    }
    // Leaving clears the part and the step, and says so.
    RatioBench r;
    r.bench.editor.start_drag(21, {});
    // Local column 5 makes the integer part active, so there is something to clear when the next
    // move goes outside.
    r.bench.editor.mouse_move(105, 110, {});
    r.bench.editor.mouse_move(300, 110, {});
    EXPECT_EQ(r.ratio.active_part(), Morvane::RatioWidget::Part::none);
    EXPECT_EQ(r.calls.leaves, 1);
    // The release comes after the leave, so it must not drop on the part that was active last.
    r.bench.editor.mouse_up(300, 110);
    EXPECT_TRUE(r.integer_drops.empty());
}

} // namespace
