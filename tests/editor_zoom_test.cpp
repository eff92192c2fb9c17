// The editor at a zoom: what a zoom change keeps, the zoom menu under the
// logo and the host asked for the window's new size from the tick, and the
// zoom a new editor opens at. The process keeps its preferences in a
// library folder of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/user_preferences.h"
#include "editor_test_support.h"
#include "framework/gui/view_parts.h"
#include "gui_x11_host.h"
#include "gui_x11_popup_user.h"
#include "presets/preset_locations.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/common/palette.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/dropdowns/dropdown_widget_base.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/spin/spin_button.h"
#include "widgets/switches/hswitch_control.h"
#include "widgets/switches/switch_control.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorBench;
using editor_test::Id;
using editor_test::kLeft;

// The library folder, and with it the preferences file, is read once when
// the plug-in first needs it: set before anything loads it.
fs::path test_root() {
    static const fs::path root = fs::temp_directory_path() / ("morvane-zoom-test-" + std::to_string(::getpid()));
    return root;
}
const bool kDataHomeSet = [] {
    ::setenv("XDG_DATA_HOME", (test_root() / "data").c_str(), 1);
    return true;
}();
// The folder goes with the process's tests.
struct RemoveTestRoot : ::testing::Environment {
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(test_root(), ignored);
    }
};
[[maybe_unused]] ::testing::Environment* const kCleanUp = ::testing::AddGlobalTestEnvironment(new RemoveTestRoot);

qor::Scale percent(int p) { return *qor::Scale::exactly(p); }

// What every control that holds a value shows, by id.
std::map<std::uint32_t, double> shown_values(const Morvane::Editor& editor) {
    std::map<std::uint32_t, double> values;
    for (std::uint32_t n = 0; n < Morvane::kControlCount; ++n) {
        const qor::Control* c = editor.control(n);
        if (const auto* k = dynamic_cast<const Morvane::ModKnob*>(c)) values[n] = k->value();
        else if (const auto* k = dynamic_cast<const Morvane::Knob*>(c)) values[n] = k->value();
        else if (const auto* t = dynamic_cast<const Morvane::ToggleButton*>(c)) values[n] = t->state();
        else if (const auto* d = dynamic_cast<const Morvane::DropdownWidgetBase*>(c)) values[n] = d->selected();
        else if (const auto* s = dynamic_cast<const Morvane::HSwitchControl*>(c)) values[n] = s->selected();
        else if (const auto* s = dynamic_cast<const Morvane::SwitchControl*>(c)) values[n] = s->selected();
        else if (const auto* s = dynamic_cast<const Morvane::SpinButton*>(c)) values[n] = s->value();
    }
    return values;
}

// What the user looks at, as the editor reports it.
struct Looked {
    bool synth_page;
    int eq_band;
    int header;
    bool wave_editor;
    int wave_slot;
    bool browser;
    bool popup;
    Morvane::Editor::PopupMode popup_mode;
    int popup_subject;
    bool operator==(const Looked&) const = default;
};
Looked looked_at(const Morvane::Editor& e) {
    return {e.synth_page_shown(), e.eq_band_shown(), e.selected_header(), e.wave_editor_open(), e.wave_editor_slot(),
            e.browser_open(), e.matrix_popup_open(), e.popup_mode(), e.popup_subject()};
}

// A sound away from the initial one, so that a control set back to its
// default would show.
void edit_the_sound(EditorBench& b) {
    b.drag(Id::Filter1Q, -40);
    b.click(Id::Oversampling);
    b.drag(Id::Glide, -25);
}

// A zoom change makes every control again and shows what was shown, with
// the values of the sound, and nothing hovered.
TEST(EditorZoom, AZoomChangeKeepsWhatTheUserLooksAtAndTheValues) {
    struct Case {
        const char* what;
        void (*look)(EditorBench&);
    };
    const Case cases[] = {
        {"the synth page", [](EditorBench&) {}},
        {"the effects page, second EQ band",
         [](EditorBench& b) {
             const qor::Point page = b.editor.control(Id::PageSwitch)->to_window();
             b.editor.mouse_down(page.x + 100, page.y + 10, kLeft);
             auto& band = static_cast<Morvane::HSwitchControl&>(*b.editor.control(Id::EqEditBand));
             band.set_selected(1);
             b.editor.control_changed(Id::EqEditBand);
         }},
        {"Xform 2 selected", [](EditorBench& b) { b.editor.select_header(5); }},
        {"modulator 3 selected", [](EditorBench& b) { b.editor.select_header(2); }},
        {"the wave editor of oscillator 2's wave A", [](EditorBench& b) { b.editor.open_wave_editor(2); }},
        {"the preset browser", [](EditorBench& b) { b.editor.toggle_browser(); }},
        {"the matrix popup of a destination",
         [](EditorBench& b) { b.editor.show_destination_popup(3, *b.editor.control(Id::Filter1Cutoff)); }},
        {"the matrix popup of a source",
         [](EditorBench& b) { b.editor.show_source_popup(1, *b.editor.control(Id::Mod2Header)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorBench b;
        edit_the_sound(b);
        c.look(b);
        // The pointer rests on a knob.
        const qor::Point knob = b.centre(Id::MasterVolume);
        b.editor.mouse_move(knob.x, knob.y, {});
        ASSERT_NE(b.editor.hover(), nullptr);
        b.editor.refresh_all();   // the controls as the sound sets them (a drag's position may lie between its steps)
        const Looked before = looked_at(b.editor);
        const std::map<std::uint32_t, double> values = shown_values(b.editor);
        const qor::Control* old_knob = b.editor.control(Id::Filter1Q);

        b.editor.set_zoom(percent(150));

        EXPECT_EQ(b.editor.zoom(), percent(150));
        EXPECT_NE(b.editor.control(Id::Filter1Q), old_knob) << "the controls were not made again";
        EXPECT_TRUE(looked_at(b.editor) == before);
        const std::map<std::uint32_t, double> after = shown_values(b.editor);
        EXPECT_EQ(after.size(), values.size());
        for (const auto& [id, value] : values) {
            const auto found = after.find(id);
            EXPECT_TRUE(found != after.end() && found->second == value) << "control " << id << " showed " << value;
        }
        EXPECT_EQ(b.editor.hover(), nullptr);
        EXPECT_EQ(b.editor.capture(), nullptr);
        EXPECT_EQ(b.editor.preset_text(), "INIT*");
        // The editor works on: an edit reaches the sound.
        const bool oversampling = b.plugin.oversampling;
        b.click(Id::Oversampling);
        EXPECT_NE(b.plugin.oversampling, oversampling);
    }
}

// A choice in the zoom menu is asked of the host on the next tick, never
// from the menu's own callback; the editor takes the zoom when the host
// agrees and stays as it was, working, when it refuses or cannot be asked.
TEST(EditorZoom, AChosenZoomIsAskedOfTheHostOnTheTick) {
    struct Case {
        const char* what;
        std::optional<bool> host_answer;   // none: no host to ask
        int zoom_after;
    };
    const Case cases[] = {
        {"the host agrees", true, 200},
        {"the host refuses", false, 100},
        {"nobody to ask", std::nullopt, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorBench b;
        std::vector<qor::Size> asked;
        if (c.host_answer)
            b.editor.ask_host_to_resize = [&](qor::Size device) {
                asked.push_back(device);
                return *c.host_answer;
            };
        auto& menu = static_cast<Morvane::DropdownButton&>(*b.editor.control(Id::ZoomMenu));
        menu.select_callback(4);   // "Zoom 200 %"
        EXPECT_TRUE(asked.empty()) << "asked from inside the menu's callback";
        EXPECT_EQ(b.editor.zoom(), percent(100));
        EXPECT_EQ(b.editor.zoom_request(), percent(200));

        b.editor.tick();
        EXPECT_EQ(b.editor.zoom(), percent(c.zoom_after));
        EXPECT_EQ(b.editor.zoom_request(), std::nullopt) << "asked again on every tick";
        if (c.host_answer) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], (qor::Size{2092, 1348}));
        }
        b.editor.tick();
        EXPECT_LE(asked.size(), 1u);
        const bool oversampling = b.plugin.oversampling;
        b.click(Id::Oversampling);
        EXPECT_NE(b.plugin.oversampling, oversampling) << "the editor stopped working";
    }
}

// A monitor of another dpi is followed as a choice is, but is not the
// user's: it is not remembered, and a remembered choice stays in force.
TEST(EditorZoom, AMonitorsNewDpiIsFollowedUnlessTheUsersChoiceIsRemembered) {
    fs::remove(Morvane::preferences_path(Morvane::library_folder()));
    EditorBench b;
    b.editor.ask_host_to_resize = [](qor::Size) { return true; };
    qor::Window& window = b.editor;
    window.desktop_zoom_changed(percent(150));
    b.editor.tick();
    EXPECT_EQ(b.editor.zoom(), percent(150));
    EXPECT_EQ(Morvane::remembered_zoom(Morvane::library_folder()), std::nullopt);

    ASSERT_TRUE(Morvane::remember_zoom(Morvane::library_folder(), percent(125), nullptr));
    window.desktop_zoom_changed(percent(200));
    b.editor.tick();
    EXPECT_EQ(b.editor.zoom(), percent(150));
    fs::remove(Morvane::preferences_path(Morvane::library_folder()));
}

// The window's size at each zoom: the layout's edges rounded as every edge is.
TEST(EditorZoom, AnEditorBuiltAtAZoomHasTheDeviceSizeOfIt) {
    const std::map<int, qor::Size> sizes = {{100, {1046, 674}},  {125, {1308, 843}},  {150, {1569, 1011}},
                                            {175, {1831, 1180}}, {200, {2092, 1348}}, {250, {2615, 1685}},
                                            {300, {3138, 2022}}};
    for (const auto& [p, size] : sizes) {
        SCOPED_TRACE(p);
        editor_test::RecordingHost host;
        Morvane::Plugin plugin(host);
        Morvane::Editor editor(plugin, percent(p));
        EXPECT_EQ(editor.zoom(), percent(p));
        EXPECT_EQ(Morvane::Editor::device_size_at(percent(p)), size);
        EXPECT_EQ(editor.device_size(), size);
        EXPECT_EQ(editor.canvas().width, size.width);
        EXPECT_EQ(editor.canvas().height, size.height);
        EXPECT_EQ(editor.skin().mask(102).scale, percent(p)) << "the skin is not drawn at the zoom";
    }
}

// Every control of the tree, the overlays' too, depth first.
void each_control(const qor::Control& c, const std::function<void(const qor::Control&)>& visit) {
    visit(c);
    if (const auto* container = dynamic_cast<const qor::WidgetContainer*>(&c))
        for (const qor::Control* child : container->children()) each_control(*child, visit);
}
std::vector<const qor::Control*> every_control(Morvane::Editor& e) {
    std::vector<const qor::Control*> all;
    using Morvane::layout::Container;
    for (const qor::Control* top : {static_cast<const qor::Control*>(e.root),
                                    static_cast<const qor::Control*>(&e.container(Container::PresetBrowser)),
                                    static_cast<const qor::Control*>(&e.container(Container::MatrixPopup))})
        each_control(*top, [&](const qor::Control& c) { all.push_back(&c); });
    return all;
}

// At a zoom every control keeps its layout place, and the pixels it draws
// into are exactly its layout rectangle in the window at the window's zoom,
// whichever containers lie between.
TEST(EditorZoom, EveryControlDrawsIntoItsLayoutRectangleAtTheZoom) {
    editor_test::RecordingHost host;
    Morvane::Plugin plugin(host);
    Morvane::Editor unzoomed(plugin);
    unzoomed.open_wave_editor(0);   // its containers hang in the tree only while it is open
    const std::vector<const qor::Control*> places = every_control(unzoomed);
    for (const int p : {125, 200, 300}) {
        SCOPED_TRACE(p);
        const qor::Scale zoom = percent(p);
        Morvane::Editor editor(plugin, zoom);
        editor.open_wave_editor(0);
        const std::vector<const qor::Control*> controls = every_control(editor);
        ASSERT_EQ(controls.size(), places.size());
        const qor::Canvas window = editor.canvas();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const qor::Control& c = *controls[i];
            SCOPED_TRACE("control " + std::to_string(i));
            EXPECT_EQ(c.bounds, places[i]->bounds);
            // The views the window and each container hand down, as they hand them.
            std::vector<const qor::Control*> chain;
            for (const qor::Control* up = &c; up; up = up->parent) chain.insert(chain.begin(), up);
            qor::Canvas view = window;
            for (const qor::Control* link : chain) view = qor::view_part(view, link->bounds);
            const qor::Point at = c.to_window();
            const qor::Rect device = zoom.to_device(qor::Rect{at.x, at.y, at.x + c.width(), at.y + c.height()});
            const qor::Rect shown = qor::intersected(device, {0, 0, window.width, window.height});
            if (shown.empty()) continue;
            EXPECT_EQ(view.pixels, window.row(shown.top) + shown.left);
            EXPECT_EQ(view.width, shown.width());
            EXPECT_EQ(view.height, shown.height());
        }
    }
}

// The popup panels' rounded corners are drawn at the editor's zoom: at
// 200 % a corner's ring fills its 10 x 10 device pixels, where a 100 %
// corner would leave a notch (its ring ends 5 pixels in).
TEST(EditorZoom, ThePopupPanelsCornersAreDrawnAtTheZoom) {
    editor_test::RecordingHost host;
    Morvane::Plugin plugin(host);
    const qor::Scale zoom = percent(200);
    Morvane::Editor editor(plugin, zoom);
    editor.toggle_browser();
    editor.paint({0, 0, 1046, 674});
    const qor::Rect panel = zoom.to_device(editor.container(Morvane::layout::Container::PresetBrowser).bounds);
    const qor::Canvas window = editor.canvas();
    // Well inside the ring, 8.5 device pixels from the corner's centre.
    for (const qor::Point at : {qor::Point{panel.left + 1, panel.top + 9}, qor::Point{panel.left + 9, panel.top + 1},
                                qor::Point{panel.right - 2, panel.bottom - 10}}) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        EXPECT_EQ(window.row(at.y)[at.x], Morvane::palette::kPanelBorder);
    }
}

// The zoom a new editor opens at: the user's remembered choice first, then
// the host's, then the desktop's, then 100 %.
TEST(EditorZoom, ANewEditorOpensAtTheUsersChoiceElseTheHostsElseTheDesktops) {
    struct Case {
        std::optional<int> user, host, system;
        int chosen;
    };
    const Case cases[] = {
        {175, 150, 125, 175}, {175, std::nullopt, std::nullopt, 175}, {std::nullopt, 150, 125, 150},
        {std::nullopt, std::nullopt, 125, 125}, {std::nullopt, std::nullopt, std::nullopt, 100},
    };
    editor_test::RecordingHost host;
    Morvane::Plugin plugin(host);
    const auto scale = [](std::optional<int> p) { return p ? std::optional(percent(*p)) : std::nullopt; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.user.value_or(0)) + " " + std::to_string(c.host.value_or(0)) + " " +
                     std::to_string(c.system.value_or(0)));
        fs::remove(Morvane::preferences_path(Morvane::library_folder()));
        if (c.user) {
            ASSERT_TRUE(Morvane::remember_zoom(Morvane::library_folder(), percent(*c.user), nullptr));
        }
        EXPECT_EQ(Morvane::Editor::choose_zoom(plugin, scale(c.host), scale(c.system)), percent(c.chosen));
    }
    // A choice in the zoom menu is what the next editor opens at.
    EditorBench b;
    static_cast<Morvane::DropdownButton&>(*b.editor.control(Id::ZoomMenu)).select_callback(5);   // 250 %
    EXPECT_EQ(Morvane::Editor::choose_zoom(plugin, percent(150), percent(125)), percent(250));
    fs::remove(Morvane::preferences_path(Morvane::library_folder()));
}

// The menu lists the seven steps, the zoom shown marked, in an editor
// built at any of them.
TEST(EditorZoom, TheZoomMenuListsTheStepsWithTheCurrentOneMarked) {
    for (const std::int32_t p : qor::kScalePercents) {
        SCOPED_TRACE(p);
        editor_test::RecordingHost host;
        Morvane::Plugin plugin(host);
        Morvane::Editor editor(plugin, percent(p));
        const auto& menu = static_cast<const Morvane::DropdownButton&>(*editor.control(Id::ZoomMenu)).menu();
        ASSERT_EQ(menu.size(), qor::kScalePercents.size());
        for (std::size_t i = 0; i < menu.size(); ++i) {
            const std::string step = "Zoom " + std::to_string(qor::kScalePercents[i]) + " %";
            EXPECT_EQ(menu.entries()[i].name, step);
            EXPECT_EQ(menu.entries()[i].checked, qor::kScalePercents[i] == p) << step;
        }
    }
}

// ---------------------------------------------------------------- on the test display

class EditorZoomOnDisplay : public gui_test::X11Host {
protected:
    // The host's loop until done() holds.
    gui_test::Pump pump(Morvane::Editor& editor) {
        return [this, &editor](const std::function<bool()>& done) { return pump_until(editor, done); };
    }
};

// A press on the logo opens the zoom menu right under it, at any zoom; the
// choice is remembered and asked of the host from the tick.
TEST_F(EditorZoomOnDisplay, TheLogoOpensTheZoomMenuUnderItself) {
    for (const int p : {100, 200}) {
        SCOPED_TRACE(p);
        const qor::Scale zoom = percent(p);
        editor_test::RecordingHost recording;
        Morvane::Plugin plugin(recording);
        Morvane::Editor editor(plugin, zoom);
        std::vector<qor::Size> asked;
        editor.ask_host_to_resize = [&](qor::Size device) {
            asked.push_back(device);
            return false;
        };
        ASSERT_TRUE(editor.open(make_parent(kParentX, kParentY, editor.device_size().width, editor.device_size().height)));
        ASSERT_TRUE(pump_until(editor, [] { return true; }));
        const qor::Rect logo = zoom.to_device(Morvane::layout::find_control(Id::ZoomMenu)->rect);
        pointer_to_screen(kParentX + (logo.left + logo.right) / 2, kParentY + (logo.top + logo.bottom) / 2);
        click(Button1);

        std::vector<qor::MenuEntry> entries;
        for (const qor::MenuEntry& e :
             static_cast<const Morvane::DropdownButton&>(*editor.control(Id::ZoomMenu)).menu().entries())
            entries.push_back(e);
        gui_test::MenuUser user(entries, pump(editor), zoom);
        ASSERT_TRUE(user.sees_menu());
        EXPECT_EQ(user.where().x, kParentX + logo.left);
        EXPECT_EQ(user.where().y, kParentY + logo.bottom);
        ASSERT_TRUE(user.points_at(2));   // "Zoom 150 %"
        user.click();
        ASSERT_TRUE(user.sees_it_gone());
        ASSERT_TRUE(pump_until(editor, [&] { return !asked.empty(); })) << "the host was never asked";
        EXPECT_EQ(asked, (std::vector<qor::Size>{{1569, 1011}}));
        EXPECT_EQ(editor.zoom(), zoom) << "refused, yet zoomed";
        EXPECT_EQ(Morvane::remembered_zoom(Morvane::library_folder()), percent(150)) << "the choice is not remembered";
        fs::remove(Morvane::preferences_path(Morvane::library_folder()));
        editor.close();
    }
}

// An open editor zoomed by its host: its window takes the new size at
// once, what it shows comes back at the zoom, and the pointer reaches the
// controls where they now are.
TEST_F(EditorZoomOnDisplay, AnOpenEditorTakesItsNewZoomWithItsWindow) {
    editor_test::RecordingHost recording;
    Morvane::Plugin plugin(recording);
    Morvane::Editor editor(plugin);
    const ::Window parent = make_parent(0, 0, 1280, 1024);
    ASSERT_TRUE(editor.open(parent));
    ASSERT_TRUE(pump_until(editor, [] { return true; }));
    editor.set_zoom(percent(125));
    ASSERT_TRUE(editor.is_open());
    XWindowAttributes a{};
    ASSERT_TRUE(pump_until(editor, [&] {
        return XGetWindowAttributes(host, static_cast<::Window>(editor.native_handle()), &a) && a.width == 1308 &&
               a.height == 843;
    })) << "the window stayed " << a.width << " x " << a.height;
    // A click where the oversampling switch is at 125 %.
    const qor::Point centre = [&] {
        const qor::Control& c = *editor.control(Id::Oversampling);
        const qor::Point at = c.to_window();
        return qor::Point{at.x + c.width() / 2, at.y + c.height() / 2};
    }();
    const bool before = plugin.oversampling;
    pointer_to_screen(percent(125).to_device(centre.x), percent(125).to_device(centre.y));
    click(Button1);
    EXPECT_TRUE(pump_until(editor, [&] { return plugin.oversampling != before; })) << "the click missed the switch";
}

} // namespace
