// The value readouts: each provider's exact text at chosen values, and the
// editor showing them in its tooltip while the user presses and drags, the
// drive knob's readout following the distortion type.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "editor/value_readouts.h"
#include "editor_test_support.h"
#include "widgets/dropdowns/dropdown_widget.h"

namespace {

namespace readout = Morvane::readout;
using editor_test::EditorBench;
using editor_test::Id;

TEST(ValueReadouts, EachProviderWritesItsExactFormat) {
    // Every provider call below gets this one buffer, so each result is copied into a std::string
    // at once; a kept view could show the text of a later call.
    readout::Buffer b{};
    // The expected numbers can be worked out by hand. The middle of the frequency range is
    // geometric: 20 Hz times the square root of 22000 / 20 gives 663.3 Hz. A ratio counts in
    // thousandths, so 1500 is 1.5 and reads 12 * log2(1.5) = 7.02 semitones.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {std::string(readout::level(b, 0.5f)), "50.0% (-6.0 dB)"},
        {std::string(readout::level(b, 0.0f)), "0.0% (-oo dB)"},
        {std::string(readout::level(b, 1.0f)), "100.0% (0.0 dB)"},
        {std::string(readout::percent(b, 0.375f)), "37.5 %"},
        {std::string(readout::frequency(b, 0.5f)), "663.3 Hz (E5 +11 ct)"},
        {std::string(readout::frequency(b, 0.0f)), "20.0 Hz (D#0 +49 ct)"},
        {std::string(readout::frequency(b, 1.0f)), "22000.0 Hz (F10 -27 ct)"},
        {std::string(readout::ratio(b, 2000.0f)), "+12.00 st"},
        {std::string(readout::ratio(b, 1000.0f)), "0.00 st"},
        {std::string(readout::ratio(b, 500.0f)), "-12.00 st"},
        {std::string(readout::ratio(b, 1500.0f)), "+7.02 st"},
        {std::string(readout::drive(b, 0, 0.5f)), "0.0 dB"},
        {std::string(readout::drive(b, 2, 1.0f)), "24.0 dB"},
        {std::string(readout::drive(b, readout::kCrush, 0.0f)), "10.0 bits"},
        {std::string(readout::drive(b, readout::kCrush, 1.0f)), "2.0 bits"},
        {std::string(readout::drive(b, readout::kSampleAndHold, 0.0f)), "40000 Hz"},
        {std::string(readout::drive(b, readout::kSampleAndHold, 0.125f)), "20000 Hz"},
        {std::string(readout::drive(b, readout::kSampleAndHold, 1.0f)), "156 Hz"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ValueReadouts, AParameterReadsOutItsDisplayTextAndUnit) {
    // The bench supplies the plug-in's real parameters, whose own ranges and units the texts
    // depend on.
    EditorBench bench;
    readout::Buffer b{};
    EXPECT_EQ(readout::parameter(b, bench.plugin.chorus_mix, 0.5f), "50.0 %");
    EXPECT_EQ(readout::parameter(b, bench.plugin.filter_offset, 0.25f), "-36.0 st");
    EXPECT_EQ(readout::parameter(b, bench.plugin.reverb_time, 1.0f), "20000.0 ms");
    EXPECT_EQ(readout::parameter(b, bench.plugin.master_volume, 2.0f), "0.0 dB") << "x is held to 0 ... 1";
}

TEST(ValueReadouts, PressingAndDraggingAKnobShowsItsValueAndLeavingHidesIt) {
    EditorBench b;
    b.editor.select_header(2);   // an LFO: its rate knob reads out the third modulator's rate
    const qor::Point p = b.centre(Id::Osc1Amp);
    b.editor.mouse_move(p.x, p.y, {});
    b.editor.mouse_down(p.x, p.y, editor_test::kLeft);
    ASSERT_TRUE(b.editor.tooltip.shown());
    EXPECT_EQ(b.editor.tooltip.text(), "50.0% (-6.0 dB)");
    // Taken before the drag, to compare with the place afterwards.
    const qor::Point anchor = b.editor.tooltip.anchor();
    // The button is still down here, so this move edits the value and the text has to change with
    // it.
    b.editor.mouse_move(p.x, p.y - 40, {});
    EXPECT_NE(b.editor.tooltip.text(), "50.0% (-6.0 dB)");
    EXPECT_EQ(b.editor.tooltip.anchor().y, anchor.y) << "the tooltip moved while dragging";
    b.editor.mouse_up(p.x, p.y - 40);
    // The release comes first, so this move is no longer a drag; it only takes the pointer off the
    // knob.
    b.editor.mouse_move(p.x + 300, p.y + 200, {});
    EXPECT_FALSE(b.editor.tooltip.shown());

    const qor::Point rate = b.centre(Id::ModRate);
    b.editor.mouse_down(rate.x, rate.y, editor_test::kLeft);
    const qor::Parameter& lfo_rate = b.plugin.modulators[2].rate;
    readout::Buffer expected{};
    // Header index 2 and modulators[2] are the same modulator. The expected text is built from
    // that parameter, so the check holds whatever its default rate is.
    EXPECT_EQ(b.editor.tooltip.text(), readout::parameter(expected, lfo_rate, lfo_rate.normalized()));
    b.editor.mouse_up(rate.x, rate.y);
}

TEST(ValueReadouts, TheDriveKnobFollowsTheDistortionType) {
    EditorBench b;
    auto& type = static_cast<Morvane::DropdownWidget&>(*b.editor.control(Id::DistortType));
    const qor::Point p = b.centre(Id::PageSwitch);
    b.editor.mouse_down(p.x + 40, p.y, editor_test::kLeft);   // the effects page
    b.editor.mouse_up(p.x + 40, p.y);
    // Taken after the switch to the effects page, where the presses must land on the drive knob.
    const qor::Point drive = b.centre(Id::DistortDrive);
    // Copies the text while the button is still down. Press and release share one point, so the
    // drive stays at its value and only the type changes the readout.
    auto press = [&] {
        b.editor.mouse_down(drive.x, drive.y, editor_test::kLeft);
        const std::string text(b.editor.tooltip.text());
        b.editor.mouse_up(drive.x, drive.y);
        return text;
    };
    EXPECT_EQ(press(), "0.0 dB");
    type.select(readout::kCrush);
    // Selecting an entry from code is followed by the notification that a user's pick would bring.
    b.editor.control_changed(Id::DistortType);
    // Crush runs from 10 bits down to 2, so a drive of 0.5 reads 10 - 8 * 0.5 = 6.
    EXPECT_EQ(press(), "6.0 bits");
    // A sound loaded by the host distorts by sample and hold.
    {
        // The field is written directly, past the editor, hence the lock; the block ends it before
        // the refresh.
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.effects.distortion_type = readout::kSampleAndHold;
    }
    b.editor.refresh_all();
    // The rate halves with each eighth of drive: 40000 Hz halved four times at 0.5 is 2500 Hz.
    EXPECT_EQ(press(), "2500 Hz");
}

} // namespace
