// The editor's frame and bindings on a plug-in in this process: what opening
// shows, the edit protocol (host edits, dirty marks, the "*"), refresh as the
// inverse of every binding, host changes taken on the tick, the panels and
// the overlay rule.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>

#include "editor/control_bindings.h"
#include "editor_test_support.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/headers/mod_header_widget.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/image_widget.h"
#include "widgets/spin/spin_button.h"
#include "widgets/spin/unison_spin_button.h"
#include "widgets/switches/hswitch_control.h"

namespace {

using namespace editor_test;
using Morvane::layout::Container;
namespace key = Morvane::key;

template <class W> W& widget(EditorBench& b, Id id) { return static_cast<W&>(*b.editor.control(id)); }

const Container kPanels[] = {Container::AdsrPanel, Container::MsegPanel, Container::LfoPanel, Container::XlfoPanel,
                             Container::XformPanel};

Container shown_panel(EditorBench& b) {
    Container shown = Container::Root;
    for (Container c : kPanels)
        if (b.editor.container(c).visible) {
            EXPECT_EQ(shown, Container::Root) << "two panels are shown";
            shown = c;
        }
    return shown;
}

TEST(EditorFrame, OpensOnTheSynthPageWithTheFirstModulatorAndThePresetName) {
    EditorBench b;
    EXPECT_TRUE(b.editor.synth_page_shown());
    EXPECT_FALSE(b.editor.container(Container::EffectsPage).visible);
    EXPECT_EQ(b.editor.selected_header(), 0);
    EXPECT_TRUE(widget<Morvane::ModHeaderWidget>(b, Id::Mod1Header).active());
    EXPECT_FALSE(widget<Morvane::ModHeaderWidget>(b, Id::Mod2Header).active());
    EXPECT_EQ(shown_panel(b), Container::AdsrPanel);
    EXPECT_FALSE(b.editor.wave_editor_open());
    EXPECT_EQ(b.editor.preset_text(), "INIT");
    // INIT has no file in the library: the label is the dropdown's own text.
    EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::PresetDropdown).override_text(), "INIT");
}

// Closing the editor keeps its decoded skin with the instance, so the next
// editor opens without decoding it again.
TEST(EditorFrame, TheInstanceKeepsTheDecodedSkinForItsNextEditor) {
    RecordingHost host;
    Morvane::Plugin plugin(host);
    const Morvane::Skin* first = nullptr;
    {
        Morvane::Editor editor(plugin);
        first = &editor.skin();
    }
    ASSERT_EQ(plugin.kept_for_editor.get(), static_cast<const void*>(first));
    Morvane::Editor again(plugin);
    EXPECT_EQ(&again.skin(), first);
}

// Every control made from the layout table sits at its place, and every
// bound id the editor builds now has its control.
TEST(EditorFrame, EveryControlSitsWhereTheLayoutTableSays) {
    EditorBench b;
    // The browser lists and the matrix rows join with their widgets; the Xform
    // source dropdown serves the source's second id.
    const std::set<Id> later{Id::FolderList, Id::PresetList, Id::XformSourceAlias, Id::MatrixAdd, Id::MatrixRows};
    int placed = 0;
    for (const Morvane::layout::ControlPlace& place : Morvane::layout::controls()) {
        if (place.id == Morvane::layout::kNoId) continue;
        const qor::Control* c = b.editor.control(place.id);
        if (later.count(place.id)) continue;
        const std::uint32_t number = Morvane::number(place.id);
        ASSERT_NE(c, nullptr) << "no control for id " << number;
        EXPECT_EQ(c->bounds.left, place.rect.left) << number;
        EXPECT_EQ(c->bounds.top, place.rect.top) << number;
        if (place.widget != Morvane::layout::Widget::PageSwitch && place.widget != Morvane::layout::Widget::HSwitch) {
            EXPECT_EQ(c->bounds.right, place.rect.right) << number;
        }
        ++placed;
    }
    for (const Morvane::bindings::Binding& row : Morvane::bindings::table())
        for (int i = 0; i < row.count; ++i)
            if (const Id id = Morvane::nth(row.first, i); !later.count(id)) {
                EXPECT_NE(b.editor.control(id), nullptr) << "bound id " << Morvane::number(id) << " has no control";
            }
    EXPECT_GT(placed, 100);
}

// A row's columns suit the widget its layout row places, and every key it
// names is a setting of the sound (a parameter's, for parameter rows): what
// a row gives that its control cannot take, or a key that is not there,
// would be dropped without a word.
TEST(EditorBindings, EveryRowFitsItsControlAndItsKeys) {
    EditorBench b;
    using W = Morvane::layout::Widget;
    using Morvane::bindings::Per;
    auto dropdown = [](W w) { return w == W::Dropdown || w == W::PlainDropdown || w == W::ImageDropdown; };
    auto spin = [](W w) { return w == W::SpinButton || w == W::NoteSpinButton || w == W::UnisonSpinButton; };
    auto knob = [](W w) { return w == W::Knob || w == W::ModKnob; };
    auto takes_drops = [](W w) {
        return w == W::ModKnob || w == W::Slider || w == W::PanSlider || w == W::PhaseBar || w == W::Ratio ||
               w == W::SpinButton || w == W::NoteSpinButton;
    };
    for (const Morvane::bindings::Binding& row : Morvane::bindings::table())
        for (int i = 0; i < row.count; ++i) {
            const Id id = Morvane::nth(row.first, i);
            SCOPED_TRACE("control " + std::to_string(Morvane::number(id)));
            const Morvane::layout::ControlPlace* place = Morvane::layout::find_control(id);
            ASSERT_NE(place, nullptr);
            const W w = place->widget;
            if (!row.items.empty() || (dropdown(w) && row.key != Morvane::bindings::kNoKey)) {
                EXPECT_TRUE(dropdown(w) && !row.items.empty());
            }
            EXPECT_EQ(row.spin.hi > row.spin.lo, spin(w));
            if (row.reset != 0.5) {
                EXPECT_TRUE(knob(w));
            }
            if (row.target != Morvane::modulation::Target::None) {
                EXPECT_TRUE(takes_drops(w));
            }
            if (row.key == Morvane::bindings::kNoKey) continue;
            // For every modulator, Xform or wave slot the control can stand for.
            for (int member = 0; member < (row.per == Per::Control ? 1 : 4); ++member) {
                const std::uint32_t k = Morvane::bindings::key_of(id, member, member, member);
                EXPECT_NE(Morvane::Plugin::setting_at(k), nullptr) << "key " << k;
                if (row.kind == Morvane::bindings::Kind::Parameter) {
                    EXPECT_NE(b.plugin.parameter_by_key(k), nullptr) << "key " << k;
                }
            }
        }
}

// What an edit tells the host and the preset, by kind of control.
TEST(EditorBindings, EachEditFollowsTheProtocolOfItsRow) {
    struct Case {
        const char* what;
        void (*edit)(EditorBench&);
        bool host_hears;      // a parameter edit reaches the host
        int dirty_marks;      // the host is told the project changed
        bool modified;        // the preset gets its "*"
    };
    const Case cases[] = {
        {"Filter1 Q knob dragged", [](EditorBench& b) { b.drag(Id::Filter1Q, -40); }, true, 0, true},
        {"delay mode chosen",
         [](EditorBench& b) {
             widget<Morvane::DropdownWidget>(b, Id::DelayMode).select(2);
             b.editor.control_changed(Id::DelayMode);
         },
         false, 1, true},
        {"oversampling switched", [](EditorBench& b) { b.click(Id::Oversampling); }, false, 1, false},
        {"wave editor opened", [](EditorBench& b) { b.editor.control_changed(Id::Osc1WaveADisplay); }, false, 0, false},
        {"shape editor grid changed",
         [](EditorBench& b) {
             widget<Morvane::SpinButton>(b, Id::ShapeGridColumns).set_value(8);
             b.editor.control_changed(Id::ShapeGridColumns);
         },
         false, 1, false},
        {"page switched", [](EditorBench& b) { b.click(Id::PageSwitch); }, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorBench b;
        c.edit(b);
        EXPECT_EQ(!b.host.edits.empty(), c.host_hears);
        EXPECT_EQ(b.host.dirty_marks, c.dirty_marks);
        EXPECT_EQ(b.plugin.preset_modified, c.modified);
        EXPECT_EQ(b.editor.preset_text(), c.modified ? "INIT*" : "INIT");
        EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::PresetDropdown).override_text(), c.modified ? "INIT*" : "INIT");
    }
}

TEST(EditorBindings, AKnobDragReachesTheParameterAndTheHostOncePerStepWithOneStar) {
    EditorBench b;
    const float before = b.plugin.filter1_q.get();
    b.drag(Id::Filter1Q, -40);
    b.drag(Id::Filter1Q, -20);
    EXPECT_GT(b.plugin.filter1_q.get(), before);
    ASSERT_FALSE(b.host.edits.empty());
    for (std::uint32_t id : b.host.edits) EXPECT_EQ(id, key::Filter1Q);
    EXPECT_EQ(b.editor.preset_text(), "INIT*");
    EXPECT_DOUBLE_EQ(widget<Morvane::ModKnob>(b, Id::Filter1Q).value(), b.plugin.filter1_q.normalized());
}

TEST(EditorBindings, SettingsReachThePlugInThroughTheirRows) {
    EditorBench b;
    // The page switch, then an effect's power toggle on the effects page.
    const qor::Point page = b.editor.control(Id::PageSwitch)->to_window();
    b.editor.mouse_down(page.x + 100, page.y + 10, kLeft);
    b.editor.mouse_up(page.x + 100, page.y + 10);
    EXPECT_FALSE(b.editor.synth_page_shown());
    b.click(Id::DistortOn);
    EXPECT_TRUE(b.plugin.effects.distortion_on);
    EXPECT_EQ(b.host.dirty_marks, 1);

    struct Voices {
        int position, voices;
    };
    for (const Voices v : {Voices{0, 1}, Voices{1, 2}, Voices{2, 3}, Voices{3, 5}, Voices{4, 7}}) {
        widget<Morvane::UnisonSpinButton>(b, Id::UnisonVoices).set_value(v.position);
        b.editor.control_changed(Id::UnisonVoices);
        EXPECT_EQ(b.plugin.unison_voices.load(), v.voices) << "position " << v.position;
    }

    // The second EQ band's switch stores the opposite of its state.
    widget<Morvane::HSwitchControl>(b, Id::Eq2Shape).set_selected(1);
    b.editor.control_changed(Id::Eq2Shape);
    EXPECT_EQ(b.plugin.effects.eq_shape[1], 0);
    EXPECT_EQ(b.editor.eq_band_shown(), 1);
    widget<Morvane::HSwitchControl>(b, Id::Eq1Shape).set_selected(1);
    b.editor.control_changed(Id::Eq1Shape);
    EXPECT_EQ(b.plugin.effects.eq_shape[0], 1);
    EXPECT_EQ(b.editor.eq_band_shown(), 0);

    // Linking the filters puts the offset knob in place of the cutoff knob.
    b.editor.show_overlay(Container::PresetBrowser, nullptr);
    b.editor.close_overlay();
    widget<Morvane::ToggleButton>(b, Id::FilterLink).set_state(true);
    b.editor.control_changed(Id::FilterLink);
    EXPECT_TRUE(b.plugin.filter_link);
    EXPECT_FALSE(b.editor.control(Id::Filter2Cutoff)->visible);
    EXPECT_TRUE(b.editor.control(Id::FilterOffset)->visible);

    // Fixed pitch shows the note in place of the tune.
    widget<Morvane::ToggleButton>(b, Id::FixedPitch).set_state(true);
    b.editor.control_changed(Id::FixedPitch);
    EXPECT_TRUE(b.plugin.fixed_pitch);
    EXPECT_FALSE(b.editor.control(Id::Tune)->visible);
    EXPECT_TRUE(b.editor.control(Id::FixedNote)->visible);
}

TEST(EditorPanels, ATypeChangeReplacesThePanelAtOnce) {
    EditorBench b;
    b.editor.select_header(1);
    EXPECT_EQ(shown_panel(b), Container::AdsrPanel);
    widget<Morvane::ModHeaderWidget>(b, Id::Mod2Header).set_selected_type(2);
    b.editor.control_changed(Id::Mod2Header);
    EXPECT_EQ(b.plugin.modulators[1].type, 2);
    EXPECT_EQ(shown_panel(b), Container::LfoPanel);
    // The shared amount knob moved into the panel shown, and shows modulator 2.
    EXPECT_EQ(b.editor.control(Id::ModAmount)->parent, &b.editor.container(Container::LfoPanel));
    EXPECT_DOUBLE_EQ(widget<Morvane::ModKnob>(b, Id::ModAmount).value(), b.plugin.modulators[1].amp.normalized());

    b.editor.select_header(5);
    EXPECT_EQ(shown_panel(b), Container::XformPanel);
    EXPECT_TRUE(widget<Morvane::ModHeaderWidget>(b, Id::Xform2Header).active());
    EXPECT_FALSE(widget<Morvane::ModHeaderWidget>(b, Id::Mod2Header).active());
}

TEST(EditorPanels, TheWaveEditorShowsTheToolsOfItsSlotsSourceAndGivesThePanelBack) {
    EditorBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.set_wave_source(2, Morvane::WaveSource::Harmonics);
    }
    b.editor.select_header(2);
    b.editor.control_changed(Id::Osc2WaveADisplay);
    EXPECT_TRUE(b.editor.wave_editor_open());
    EXPECT_EQ(b.editor.wave_editor_slot(), 2);
    EXPECT_TRUE(b.editor.container(Container::HarmonicsTools).visible);
    EXPECT_FALSE(b.editor.container(Container::DrawTools).visible);
    EXPECT_FALSE(b.editor.container(Container::HeaderStrip).visible);
    EXPECT_EQ(shown_panel(b), Container::Root);
    EXPECT_TRUE(widget<Morvane::ToggleButton>(b, Id::WaveEditorSource).state());

    b.editor.control_changed(Id::Osc1WaveBDisplay);   // another slot's toggle: that slot, drawn
    EXPECT_EQ(b.editor.wave_editor_slot(), 1);
    EXPECT_TRUE(b.editor.container(Container::DrawTools).visible);
    EXPECT_FALSE(widget<Morvane::ToggleButton>(b, Id::WaveEditorSource).state());

    b.editor.control_changed(Id::Osc1WaveBDisplay);
    EXPECT_FALSE(b.editor.wave_editor_open());
    EXPECT_TRUE(b.editor.container(Container::HeaderStrip).visible);
    EXPECT_EQ(shown_panel(b), kPanels[b.plugin.modulators[2].type]);
    EXPECT_EQ(b.editor.selected_header(), 2);
}

// Setting every control from the plug-in and writing it straight back
// leaves the sound as it was: refresh is the inverse of every row.
TEST(EditorBindings, RefreshIsTheInverseOfEveryBinding) {
    EditorBench b;
    {
        std::lock_guard lock(b.plugin.command_lock());
        float x = 0.05f;
        for (qor::Parameter* p : b.plugin.parameters()) {
            p->set_normalized(x);
            x = std::fmod(x + 0.137f, 1.0f);
        }
        b.plugin.filters[1].type = 7;
        b.plugin.filter_routing = 2;
        b.plugin.effects.delay_mode = 3;
        b.plugin.effects.chorus_shape = 1;
        b.plugin.modulators[0].attack.set_normalized(0.3f);
        b.plugin.modulators[2].type = 2;
        b.plugin.modulators[2].lfo_shape = 4;
        b.plugin.modulators[2].start_phase = 0.25f;
        b.plugin.wave_slots[1].phase = 90.0f;
        b.plugin.wave_slots[3].ratio = 2.5f;
        b.plugin.fixed_note = 61;
        b.plugin.bend_range = 7.0f / 12.0f;
        b.plugin.phaser_polarity = false;
        b.plugin.effects.eq_shape = {1, 0};
        b.plugin.xforms[1].source = 10;
        b.plugin.xforms[1].amplitude = 0.4f;
    }
    b.plugin.push_all_settings();
    for (int header : {0, 2, 5, -1}) {
        SCOPED_TRACE(header);
        b.editor.refresh_all();
        if (header >= 0) b.editor.select_header(header);
        else b.editor.open_wave_editor(3);   // the wave editor's rows write slot 3
        Morvane::StateMap before, after;
        {
            std::lock_guard lock(b.plugin.command_lock());
            b.plugin.collect_state(before, false);
        }
        for (const Morvane::bindings::Binding& row : Morvane::bindings::table())
            for (int i = 0; i < row.count; ++i) {
                const Id id = Morvane::nth(row.first, i);
                if (row.first == Id::Osc1WaveADisplay || row.first == Id::Mod1Header) continue;   // views, not values
                // the browser's lists and dropdown load presets
                if (id == Id::FolderList || id == Id::PresetDropdown || id == Id::PresetList) continue;
                // A slider shows the nearest pixel of its track, the tune whole semitones.
                if (id == Id::FilterBalance || id == Id::Tune || id == Id::VoicePan) continue;
                // Sources are dragged, not edited; the matrix popup edits routings.
                if (row.kind == Morvane::bindings::Kind::Source || id == Id::MatrixAdd || id == Id::MatrixRows) continue;
                b.editor.control_changed(id);
            }
        {
            std::lock_guard lock(b.plugin.command_lock());
            b.plugin.collect_state(after, false);
        }
        for (const auto& [k, v] : before.values) {
            ASSERT_TRUE(after.values.count(k)) << "key " << k;
            EXPECT_NEAR(after.values.at(k), v, 1e-4 * std::max(1.0f, std::fabs(v))) << "key " << k;
        }
        EXPECT_EQ(after.blob, before.blob);
    }
}

TEST(EditorHostChanges, ATickTakesTheHostsChangesAndMovesTheirControls) {
    EditorBench b;
    b.plugin.filter1_cutoff.set_normalized(0.25f);
    b.plugin.modulators[1].amp.set_normalized(0.1f);   // not the modulator shown
    const double amount_before = widget<Morvane::ModKnob>(b, Id::ModAmount).value();
    b.plugin.host_changes.mark(key::Filter1Cutoff);
    b.plugin.host_changes.mark(key::ModAmp + 1);
    EXPECT_NE(widget<Morvane::ModKnob>(b, Id::Filter1Cutoff).value(), 0.25) << "moved before the tick";
    b.editor.tick();
    EXPECT_NEAR(widget<Morvane::ModKnob>(b, Id::Filter1Cutoff).value(), 0.25, 1e-6);
    EXPECT_EQ(widget<Morvane::ModKnob>(b, Id::ModAmount).value(), amount_before);
    EXPECT_EQ(b.editor.preset_text(), "INIT*");
    EXPECT_TRUE(b.host.edits.empty()) << "a host change is not sent back as an edit";
}

TEST(EditorHostChanges, RefreshAfterAStateLoadMovesEveryControl) {
    EditorBench b;
    Morvane::StateMap state;
    {
        std::lock_guard lock(b.plugin.command_lock());
        b.plugin.collect_state(state, false);
    }
    state.values[key::DelayMode] = 4;
    state.values[key::EffectsOn] = 0;
    state.values[key::MasterVolume] = -12;
    b.plugin.apply_state(state, false);
    b.editor.refresh_all();
    EXPECT_EQ(widget<Morvane::DropdownWidget>(b, Id::DelayMode).selected(), 4);
    EXPECT_FALSE(widget<Morvane::ToggleButton>(b, Id::EffectsOn).state());
    EXPECT_NEAR(static_cast<Morvane::Knob&>(*b.editor.control(Id::MasterVolume)).value(), 0.5, 1e-6);
}

// A press outside an open overlay closes it first, unless it lands on the
// control that opened it (which then toggles it itself).
TEST(EditorOverlays, APressOutsideClosesTheOverlayButNotOnItsOpener) {
    EditorBench b;
    auto& presets = widget<Morvane::DropdownWidget>(b, Id::PresetDropdown);
    int opener_clicks = 0;
    presets.click_callback = [&] { ++opener_clicks; };
    b.editor.show_overlay(Container::PresetBrowser, &presets);
    const qor::Rect r = b.editor.container(Container::PresetBrowser).bounds;
    b.editor.mouse_down(r.left, r.bottom, kLeft);   // on the edge: inside
    b.editor.mouse_up(r.left, r.bottom);
    EXPECT_NE(b.editor.overlay, nullptr);
    b.click(Id::PresetDropdown);
    EXPECT_NE(b.editor.overlay, nullptr);
    EXPECT_EQ(opener_clicks, 1);
    b.click(Id::PageSwitch);
    EXPECT_EQ(b.editor.overlay, nullptr);
}

} // namespace
