// Modulation in the editor on a plug-in in this process, driven by routed
// pointer events: sources dragged onto controls become routings and open the
// popup, the popup edits, adds, re-sources and removes routings, a source's
// popup lists what it modulates, Xform headers take their input by drop, and
// the controls show the ranges their routings move them by.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "editor/modulation_targets.h"
#include "editor_test_support.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/label_widget.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/spin/spin_button.h"

namespace {

using editor_test::EditorBench;
using editor_test::Id;
using editor_test::kLeft;
using Morvane::Editor;
using Morvane::MatrixEntry;
using D = Morvane::ModDestination;
using S = Morvane::ModSlot;

constexpr qor::MouseFlags kRight{false, true, false, false};

std::size_t at(D d) { return static_cast<std::size_t>(d); }
std::uint8_t src(S s) { return static_cast<std::uint8_t>(s); }

struct ModulationBench : EditorBench {
    // Where a drag of a header's source starts: its icon at the right end.
    qor::Point header_icon(Id id) const {
        const qor::Control& c = *editor.control(id);
        return c.to_window(142, c.height() / 2);
    }
    void right_click(Id id) {
        const qor::Point p = centre(id);
        editor.mouse_down(p.x, p.y, kRight);
        editor.mouse_up(p.x, p.y);
    }
    void click_at(const qor::Control& c, std::int32_t x, std::int32_t y) {
        const qor::Point p = c.to_window(x, y);
        editor.mouse_move(p.x, p.y, {});
        editor.mouse_down(p.x, p.y, kLeft);
        editor.mouse_up(p.x, p.y);
    }
    void set_matrix(D d, std::vector<MatrixEntry> entries) {
        {
            std::lock_guard lock(plugin.command_lock());
            plugin.matrix[at(d)] = std::move(entries);
            plugin.apply_matrix_destination(static_cast<int>(d));
        }
        editor.refresh_all();
    }
    const Morvane::ModKnob& knob(Id id) const { return static_cast<const Morvane::ModKnob&>(*editor.control(id)); }
    const Editor::MatrixRowWidgets& row(int r) const { return editor.popup_row(r); }
};

TEST(EditorModulation, DroppingAHeadersSourceOnAKnobRoutesItOnceAndOpensThePopup) {
    ModulationBench b;
    const int marks = b.host.dirty_marks;
    for (int drop = 0; drop < 2; ++drop) {
        b.drag(b.header_icon(Id::Mod3Header), b.centre(Id::Filter1Cutoff));   // "Mod 3" onto "Filter1 Cutoff"
        ASSERT_EQ(b.plugin.matrix[at(D::Filter1Cutoff)].size(), 1u) << "drop " << drop;
        EXPECT_EQ(b.plugin.matrix[at(D::Filter1Cutoff)][0], (MatrixEntry{src(S::Mod3), 0, 0.0f}));
        ASSERT_TRUE(b.editor.matrix_popup_open());
        EXPECT_EQ(b.editor.popup_mode(), Editor::PopupMode::Destination);
        EXPECT_EQ(b.editor.popup_caption().text(), "Destination:");
        EXPECT_EQ(b.editor.popup_name().text(), "Filter1 Cutoff");
        EXPECT_EQ(b.editor.popup_rows(), 1);
        EXPECT_EQ(b.row(0).source->selected(), 2);
        EXPECT_TRUE(b.row(0).unit->visible) << "a cutoff takes cents too";
    }
    EXPECT_GT(b.host.dirty_marks, marks);
    EXPECT_EQ(b.editor.preset_text(), "INIT*");

    // The popup sits 8 pixels below the knob, 48 pixels left of it but inside the window.
    const qor::Control& popup = *b.editor.overlay;
    const qor::Control& knob = *b.editor.control(Id::Filter1Cutoff);
    const qor::Point below = knob.to_window(0, knob.height() + 8);
    EXPECT_EQ(popup.bounds.top, below.y);
    EXPECT_EQ(popup.bounds.left, std::min(below.x - 48, 1046 - 468));
    // The "add" dropdown waits under the one row.
    const qor::Control& add = *b.editor.control(Id::MatrixAdd);
    EXPECT_TRUE(add.visible);
    EXPECT_EQ(add.bounds.top, 43 + 30);
}

TEST(EditorModulation, ThePopupsBarSetsTheAmountAndTheKnobShowsTheRange) {
    ModulationBench b;
    b.drag(b.header_icon(Id::Mod1Header), b.centre(Id::Filter1Cutoff));
    const Morvane::HBarWidget& bar = *b.row(0).amount;
    b.click_at(bar, 2 + (bar.width() - 4) * 3 / 4, 10);   // three quarters: +72 st of 96
    ASSERT_EQ(b.plugin.matrix[at(D::Filter1Cutoff)].size(), 1u);
    EXPECT_NEAR(b.plugin.matrix[at(D::Filter1Cutoff)][0].amount, 72.0f, 0.5f);
    // Mod 1 is an envelope: unipolar, so the range lies above the knob.
    EXPECT_NEAR(b.knob(Id::Filter1Cutoff).range_lo(), 0.0, 1e-6);
    EXPECT_NEAR(b.knob(Id::Filter1Cutoff).range_hi(), 0.75, 0.01);

    // The cent unit reads the same bar position as 3/4 of 200 cents.
    b.click_at(*b.row(0).unit, 5, 5);
    EXPECT_EQ(b.plugin.matrix[at(D::Filter1Cutoff)][0].unit_flag, 1);
    EXPECT_NEAR(b.plugin.matrix[at(D::Filter1Cutoff)][0].amount, 150.0f, 1.0f);
    // 1.5 of 96 semitones, widened by the ring to 0.02 around its middle.
    EXPECT_NEAR(b.knob(Id::Filter1Cutoff).range_hi(), 0.75 / 96.0 + 0.01, 1e-5);

    // The row's cross removes the routing: no range is left.
    b.click_at(*b.row(0).remove, 10, 10);
    EXPECT_TRUE(b.plugin.matrix[at(D::Filter1Cutoff)].empty());
    EXPECT_EQ(b.editor.popup_rows(), 0);
    EXPECT_FALSE(b.knob(Id::Filter1Cutoff).ring_shown());
}

TEST(EditorModulation, RangesFollowTheSourcesPolarityAndUnit) {
    struct Case {
        D destination;
        MatrixEntry entry;
        Id control;
        double lo, hi;
    } cases[] = {
        {D::Filter1Reso, {src(S::Note), 0, 50.0f}, Id::Filter1Q, -0.25, 0.25},      // bipolar: half either way
        {D::Filter1Reso, {src(S::Velocity), 0, -30.0f}, Id::Filter1Q, -0.3, 0.0},   // unipolar, negative
        {D::ChorusMix, {src(S::Random), 0, -40.0f}, Id::ChorusMix, -0.2, 0.2},
        {D::EqGain1, {src(S::MacroX), 0, 12.0f}, Id::EqGain1, 0.0, 0.5},
    };
    for (const Case& c : cases) {
        ModulationBench b;
        b.set_matrix(c.destination, {c.entry});
        EXPECT_NEAR(b.knob(c.control).range_lo(), c.lo, 1e-5) << b.plugin.matrix[at(c.destination)].size();
        EXPECT_NEAR(b.knob(c.control).range_hi(), c.hi, 1e-5);
    }

    // A cent routing of 100 ct on "Osc Pitch" is one semitone of 48, shown
    // only on the slots that follow the pitch modulation.
    ModulationBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.wave_slots[1].follows_osc_pitch = true;
    }
    b.set_matrix(D::OscPitch, {{src(S::MacroY), 1, 100.0f}});
    const auto& followed = static_cast<const Morvane::RatioWidget&>(*b.editor.control(Id::Osc1WaveBRatio));
    const auto& other = static_cast<const Morvane::RatioWidget&>(*b.editor.control(Id::Osc1WaveARatio));
    EXPECT_NEAR(followed.range_hi() - followed.range_lo(), 1.0 / 48.0, 1e-6);
    EXPECT_EQ(other.range_hi() - other.range_lo(), 0.0);

    // "Tune" only marks its spin button.
    b.set_matrix(D::Tune, {{src(S::ModWheel), 0, 2.0f}});
    EXPECT_TRUE(static_cast<const Morvane::SpinButton&>(*b.editor.control(Id::Tune)).modulated());
}

TEST(EditorModulation, RatioDropsRouteSemitonesOrCentsAndMakeTheSlotFollow) {
    ModulationBench b;
    const auto& ratio = static_cast<const Morvane::RatioWidget&>(*b.editor.control(Id::Osc2WaveARatio));
    const qor::Point integer = ratio.to_window(ratio.digit_x(3) + 2, 14);
    const qor::Point fraction = ratio.to_window(ratio.digit_x(0) + 2, 14);
    b.drag(b.centre(Id::VelocitySource), integer);   // velocity on the integer digit
    b.editor.close_overlay();            // the popup covers the handles
    b.drag(b.centre(Id::NoteSource), fraction);  // note on the thousandths
    const auto& list = b.plugin.matrix[at(D::OscPitch)];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (MatrixEntry{src(S::Velocity), 0, 0.0f}));
    EXPECT_EQ(list[1], (MatrixEntry{src(S::Note), 1, 0.0f}));
    EXPECT_TRUE(b.plugin.wave_slots[2].follows_osc_pitch);
    EXPECT_TRUE(static_cast<const Morvane::ToggleButton&>(*b.editor.control(Id::Osc2WaveAFollowsPitch)).state());
    // The popup's second row is in cents.
    EXPECT_TRUE(b.row(1).unit->visible);
    EXPECT_TRUE(b.row(1).unit->state());
}

TEST(EditorModulation, AFullDestinationShowsFourRowsAndRefusesANinthRouting) {
    ModulationBench b;
    std::vector<MatrixEntry> eight;
    for (std::uint8_t s = 0; s < 8; ++s) eight.push_back({static_cast<std::uint8_t>(s + 8), 0, 1.0f});
    b.set_matrix(D::Osc1Amp, {eight.begin(), eight.begin() + 4});
    b.drag(b.header_icon(Id::Mod2Header), b.centre(Id::Osc1Amp));
    EXPECT_EQ(b.plugin.matrix[at(D::Osc1Amp)].size(), 5u);
    EXPECT_EQ(b.editor.popup_rows(), 4);
    EXPECT_FALSE(b.editor.control(Id::MatrixAdd)->visible);

    b.set_matrix(D::Osc1Amp, eight);
    b.editor.close_overlay();
    b.drag(b.header_icon(Id::Mod2Header), b.centre(Id::Osc1Amp));
    EXPECT_EQ(b.plugin.matrix[at(D::Osc1Amp)].size(), 8u);
    EXPECT_TRUE(b.editor.matrix_popup_open());
}

TEST(EditorModulation, ThePopupAddsAndResourcesRoutings) {
    ModulationBench b;
    b.right_click(Id::Osc2Amp);   // "Osc2 Amp"
    ASSERT_TRUE(b.editor.matrix_popup_open());
    EXPECT_EQ(b.editor.popup_name().text(), "Osc2 Amp");
    EXPECT_EQ(b.editor.popup_rows(), 0);

    auto& add = static_cast<Morvane::DropdownWidget&>(*b.editor.control(Id::MatrixAdd));
    add.select(1 + src(S::Pressure));
    b.editor.control_changed(Id::MatrixAdd);
    ASSERT_EQ(b.plugin.matrix[at(D::Osc2Amp)].size(), 1u);
    EXPECT_EQ(b.plugin.matrix[at(D::Osc2Amp)][0].source, src(S::Pressure));
    EXPECT_EQ(b.editor.popup_rows(), 1);
    EXPECT_EQ(add.selected(), 0) << "the add dropdown goes back to ---";

    b.row(0).source->select(src(S::ModWheel));
    b.editor.control_changed(Id::MatrixRows);
    EXPECT_EQ(b.plugin.matrix[at(D::Osc2Amp)][0].source, src(S::ModWheel));
    EXPECT_EQ(b.editor.preset_text(), "INIT*");
}

TEST(EditorModulation, ASourcesPopupListsWhatItModulatesAcrossDestinations) {
    ModulationBench b;
    b.set_matrix(D::Osc1Amp, {{src(S::Velocity), 0, 20.0f}, {src(S::Note), 0, 10.0f}});
    b.set_matrix(D::ReverbMix, {{src(S::Note), 0, -30.0f}});
    b.click(Id::NoteSource);   // the note handle
    ASSERT_TRUE(b.editor.matrix_popup_open());
    EXPECT_EQ(b.editor.popup_mode(), Editor::PopupMode::Source);
    EXPECT_EQ(b.editor.popup_caption().text(), "Source:");
    EXPECT_EQ(b.editor.popup_name().text(), "Note");
    ASSERT_EQ(b.editor.popup_rows(), 2);
    EXPECT_EQ(b.row(0).name->text(), "Osc1 Amp");
    EXPECT_EQ(b.row(1).name->text(), "Reverb Mix");
    EXPECT_FALSE(b.row(0).source->visible);
    EXPECT_NEAR(b.row(1).amount->display_value(), -30.0f, 1e-4);
    EXPECT_FALSE(b.editor.control(Id::MatrixAdd)->visible);

    // Removing from the source's list removes that routing only.
    b.click_at(*b.row(0).remove, 10, 10);
    ASSERT_EQ(b.plugin.matrix[at(D::Osc1Amp)].size(), 1u);
    EXPECT_EQ(b.plugin.matrix[at(D::Osc1Amp)][0].source, src(S::Velocity));
    EXPECT_EQ(b.editor.popup_rows(), 1);
}

TEST(EditorModulation, APopupNearTheBottomOpensAboveItsControl) {
    ModulationBench b;
    b.right_click(Id::VoicePan);   // the pan slider, low in the window
    ASSERT_TRUE(b.editor.matrix_popup_open());
    const qor::Control& pan = *b.editor.control(Id::VoicePan);
    EXPECT_EQ(b.editor.overlay->bounds.bottom, pan.to_window().y - 8);
    EXPECT_LE(b.editor.overlay->bounds.right, 1046);
}

TEST(EditorModulation, XformHeadersTakeEverySourceButAnXform) {
    ModulationBench b;
    b.drag(b.centre(Id::VelocitySource), b.centre(Id::Xform2Header));   // velocity onto Xform 2
    EXPECT_EQ(b.plugin.xforms[1].source, src(S::Velocity));
    EXPECT_EQ(b.editor.selected_header(), 5);
    b.drag(b.header_icon(Id::Mod2Header), b.centre(Id::Xform2Header));   // Mod 2
    EXPECT_EQ(b.plugin.xforms[1].source, src(S::Mod2));
    b.drag(b.header_icon(Id::Xform3Header), b.centre(Id::Xform2Header));   // Xform 3: refused
    EXPECT_EQ(b.plugin.xforms[1].source, src(S::Mod2));
    // Modulator headers take no drops.
    const auto type = b.plugin.modulators[0].type;
    b.drag(b.centre(Id::NoteSource), b.centre(Id::Mod1Header));
    EXPECT_EQ(b.plugin.modulators[0].type, type);
    EXPECT_TRUE(b.plugin.matrix[at(D::Mod1Amp)].empty());
}

TEST(EditorModulation, ThePanelKnobsShowTheSelectedModulatorsRanges) {
    ModulationBench b;
    b.set_matrix(D::Mod2Rate, {{src(S::MacroX), 0, 48.0f}});
    EXPECT_FALSE(b.knob(Id::ModRate).ring_shown());
    b.editor.select_header(1);
    EXPECT_NEAR(b.knob(Id::ModRate).range_hi(), 0.5, 1e-6);
    b.right_click(Id::ModRate);
    EXPECT_EQ(b.editor.popup_name().text(), "Mod2 Rate");
}

} // namespace
