// The user at the editor of the real plug-in library, in both formats and
// at 100, 150 and 200 % (the zoom the host gives before the editor opens),
// through XTEST at the device pixels of layout positions: the first ticks
// paint the window, a knob dragged upward raises its parameter exactly as
// the same drag does at 100 % and the host hears of the edit, two clicks on
// it leave it and a double click resets it, the effects page's distortion
// switch changes the sound's state and marks it dirty, a modulator
// header's menu opens under it and changes the modulator's type, a wave
// drawn in the wave editor is what the saved sound plays, a modulator
// dragged onto a knob modulates what the saved sound plays until its
// routing is removed in the popup, and the logo's zoom menu opens under it
// and its pick goes to the host, refused or agreed.
//
// These need the full editor (ctest -L editor_interaction); they run on the
// test display one at a time, as they move its one pointer.
// The layout and the plug-in first: Xlib's macros (None) would reach into them.
#include "core/plugin.h"
#include "core/user_preferences.h"
#include "editor/layout_table.h"
#include "framework/null_host.h"
#include "presets/preset_locations.h"

#include "editor_user_fixture.h"
#include "framework/chunk/state_chunk.h"
#include "clap_event_lists.h"
#include "gui_x11_popup_user.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace editor_host_test {
namespace {

using Id = Morvane::ControlId;

namespace layout = Morvane::layout;

// A point of the editor's window (layout pixels): a control's place in its
// container plus the container's offsets up to the root.
qor::Point in_window(layout::Container container, std::int32_t x, std::int32_t y) {
    for (layout::Container c = container; c != layout::Container::Root;) {
        const layout::ContainerPlace& place = layout::container_place(c);
        x += place.rect.left;
        y += place.rect.top;
        c = place.parent;
    }
    return {x, y};
}

// A control's bounds in the editor's window.
qor::Rect window_rect(Morvane::ControlId id) {
    const layout::ControlPlace* place = layout::find_control(id);
    EXPECT_NE(place, nullptr) << "no control " << Morvane::number(id);
    if (!place) return {};
    const qor::Point at = in_window(place->container, place->rect.left, place->rect.top);
    return {at.x, at.y, at.x + place->rect.width(), at.y + place->rect.height()};
}

qor::Point centre_of(Morvane::ControlId id) {
    const qor::Rect r = window_rect(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The smallest rectangle holding these points.
qor::Rect spanning(std::initializer_list<qor::Point> points) {
    qor::Rect r{points.begin()->x, points.begin()->y, points.begin()->x + 1, points.begin()->y + 1};
    for (const qor::Point& p : points) r = qor::united(r, {p.x, p.y, p.x + 1, p.y + 1});
    return r;
}

constexpr Id kPageSwitch = Id::PageSwitch;
constexpr Id kFilter1CutoffKnob = Id::Filter1Cutoff;
constexpr Id kDistortionPower = Id::DistortOn;

class EditorInteraction : public EditorUser {
protected:
    void TearDown() override {
        EditorUser::TearDown();
        // A zoom picked in the zoom menu is the user's for the next editor.
        std::error_code ignored;
        std::filesystem::remove(Morvane::preferences_path(Morvane::library_folder()), ignored);
    }

    morvane_tool::HostedPlugin& hosted() { return static_cast<ClapEditorSession&>(*session).hosted; }
    morvane_tool::Vst3Instance& instance() { return static_cast<Vst3EditorSession&>(*session).instance; }

    double cutoff_value() {
        if (clap()) {
            double value = 0.0;
            EXPECT_TRUE(hosted().params()->get_value(&hosted().plugin(), kCutoffParameter, &value));
            return value;
        }
        return instance().controller().getParamNormalized(kCutoffParameter);
    }
    // The host moves the cutoff to the middle of its range (its default is
    // the top, where an upward drag has nowhere to go), and the editor follows.
    void cutoff_to_middle_from_host() {
        if (clap()) {
            clap_param_info_t info{};
            for (const clap_param_info_t& i : hosted().parameter_infos())
                if (i.id == kCutoffParameter) info = i;
            clap_event_param_value_t e{{sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0},
                                       kCutoffParameter, nullptr, -1, -1, -1, -1, (info.min_value + info.max_value) / 2};
            const clap_event_header_t* header = &e.header;
            const clap_input_events_t in{&header, [](const clap_input_events_t*) { return std::uint32_t{1}; },
                                         [](const clap_input_events_t* l, std::uint32_t) {
                                             return *static_cast<const clap_event_header_t* const*>(l->ctx);
                                         }};
            const clap_output_events_t out{nullptr,
                                           [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
            hosted().params()->flush(&hosted().plugin(), &in, &out);
        } else {
            ASSERT_EQ(instance().controller().setParamNormalized(kCutoffParameter, 0.5), Steinberg::kResultOk);
        }
        ASSERT_TRUE(run_ticks(*session, 3));
    }
    // The cutoff knob's centre.
    static qor::Point cutoff_centre() {
        const layout::ControlPlace* knob = layout::find_control(kFilter1CutoffKnob);
        const qor::Point origin = layout::knob_origin(*knob);
        return in_window(knob->container, origin.x + 18, origin.y + 18);
    }
    // The cutoff from the middle of its range after the user dragged its
    // knob up by 8 steps of 5 layout pixels.
    double cutoff_dragged_up() {
        const qor::Point centre = cutoff_centre();
        look_at({centre.x - 24, centre.y - 48, centre.x + 24, centre.y + 24});
        cutoff_to_middle_from_host();
        pointer_to(centre);
        button(true);
        for (int step = 1; step <= 8; ++step) pointer_to({centre.x, centre.y - 5 * step});
        button(false);
        pointer_far_away();
        EXPECT_TRUE(run_ticks(*session, 5));
        return cutoff_value();
    }
    // The host's loop, turned for a menu user until done() holds.
    gui_test::Pump pump() {
        return [this](const std::function<bool()>& done) {
            const auto deadline = gui_test::Clock::now() + gui_test::kPatience;
            while (!done()) {
                if (gui_test::Clock::now() > deadline) return false;
                session->turn(milliseconds(20));
            }
            return true;
        };
    }
    // The logo's menu opens right under it, at the editor's zoom; the user
    // picks a zoom step there.
    void pick_zoom(qor::Scale step) {
        const qor::Rect logo = window_rect(Id::ZoomMenu);
        std::vector<qor::MenuEntry> entries;
        int entry = -1;
        for (std::size_t i = 0; i < qor::kScalePercents.size(); ++i) {
            const int p = qor::kScalePercents[i];
            entries.push_back({"Zoom " + std::to_string(p) + " %", false, p == shown.percent()});
            if (p == step.percent()) entry = static_cast<int>(i);
        }
        const std::int32_t menu_height = qor::menu_face::entry_rect(entries, 100, entries.size() - 1).bottom;
        look_at({logo.left, logo.top, logo.right, logo.bottom + menu_height + 8});
        click(centre_of(Id::ZoomMenu));
        gui_test::MenuUser user(entries, pump(), shown);
        ASSERT_TRUE(user.sees_menu());
        const XPoint corner = screen_point(device({logo.left, logo.bottom}));
        EXPECT_EQ(user.where().x, corner.x) << "the menu is not under the logo";
        EXPECT_EQ(user.where().y, corner.y) << "the menu is not under the logo";
        ASSERT_TRUE(user.points_at(entry));
        user.click();
        ASSERT_TRUE(user.sees_it_gone());
    }
    // The size the editor asked its host for, once it asked.
    std::optional<qor::Size> resize_asked() {
        std::optional<qor::Size> asked;
        const auto deadline = gui_test::Clock::now() + gui_test::kPatience;
        while (!(asked = session->take_resize_request()) && gui_test::Clock::now() < deadline)
            session->turn(milliseconds(20));
        return asked;
    }
    qor::Size window_size() {
        XWindowAttributes a{};
        XGetWindowAttributes(display, editor_window, &a);
        return {a.width, a.height};
    }

    static constexpr std::uint32_t kCutoffParameter = 46;   // "Filter1 Cutoff"
};

TEST_P(EditorInteraction, TheFirstTicksPaintTheEditor) {
    const qor::Rect shows = on_screen();
    const std::vector<std::uint32_t> pixels =
        gui_test::server_pixels(display, editor_window, shows.left, shows.top, shows.width(), shows.height());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(shows.width()) * shows.height());
    const auto painted = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
    EXPECT_GT(painted, static_cast<long>(pixels.size() / 2)) << "the window still shows its initial black";
}

// At a zoom the drag covers the zoom's device pixels for each layout pixel,
// and sets the knob to the value the same drag gives at 100 %.
TEST_P(EditorInteraction, DraggingTheCutoffKnobUpRaisesItAndTheHostHearsOfTheEdit) {
    cutoff_to_middle_from_host();
    const double before = cutoff_value();
    const double after = cutoff_dragged_up();
    EXPECT_GT(after, before);
    if (clap()) {
        // Not processing: the plug-in asks for a flush and reports the value there.
        EXPECT_GT(hosted().flush_requests, 0);
        const auto reported = std::find_if(hosted().flushed_values.rbegin(), hosted().flushed_values.rend(),
                                           [](const clap_event_param_value_t& e) { return e.param_id == kCutoffParameter; });
        ASSERT_NE(reported, hosted().flushed_values.rend());
        EXPECT_NEAR(reported->value, after, 1e-6);
    } else {
        using Edit = morvane_tool::ComponentHandler::Edit;
        const auto& edits = instance().handler.edits;
        auto has = [&](Edit::Kind kind) {
            return std::any_of(edits.begin(), edits.end(),
                               [&](const Edit& e) { return e.kind == kind && e.id == kCutoffParameter; });
        };
        EXPECT_TRUE(has(Edit::Begin));
        EXPECT_TRUE(has(Edit::Perform));
        EXPECT_TRUE(has(Edit::End));
        const auto last = std::find_if(edits.rbegin(), edits.rend(), [](const Edit& e) {
            return e.kind == Edit::Perform && e.id == kCutoffParameter;
        });
        ASSERT_NE(last, edits.rend());
        EXPECT_NEAR(last->value, after, 1e-6);
    }
    if (zoom().percent() == 100) return;
    open_at({});
    EXPECT_EQ(cutoff_dragged_up(), after) << "the drag at " << zoom().percent() << " % differs from the one at 100 %";
}

// Two clicks on a knob leave its value alone, however long the editor takes
// over the first: a double click, which resets the knob, is two presses
// close together in the server's clock.
TEST_P(EditorInteraction, TwoClicksOnAKnobLeaveItADoubleClickResetsIt) {
    const qor::Point centre = cutoff_centre();
    look_at(window_rect(kFilter1CutoffKnob));
    cutoff_to_middle_from_host();
    const double middle = cutoff_value();

    click(centre);
    click(centre);
    EXPECT_EQ(cutoff_value(), middle) << "the two clicks became a double click";
    double_click(centre);
    // The cutoff knob resets to middle C (CLAP shows its log2, VST3 the hertz).
    const double hz = clap() ? std::exp2(cutoff_value())
                             : instance().controller().normalizedParamToPlain(kCutoffParameter, cutoff_value());
    EXPECT_NEAR(hz, 261.6, 0.1) << "the double click did not reset the knob";
}

TEST_P(EditorInteraction, TheDistortionSwitchChangesTheStateAndMarksItDirty) {
    const std::vector<std::uint8_t> before = session->save_state();
    const int marks = dirty_marks();
    const qor::Rect pages = window_rect(kPageSwitch);
    look_at(qor::united(pages, window_rect(kDistortionPower)));
    const std::int32_t cell = pages.width() / 2;
    click({pages.left + cell + cell / 2, (pages.top + pages.bottom) / 2});
    click(centre_of(kDistortionPower));
    EXPECT_GT(dirty_marks(), marks);
    EXPECT_NE(session->save_state(), before);
}

// The second header: a first click selects it, a second opens its type menu
// right under it, where the user picks "LFO" while the host's loop turns.
TEST_P(EditorInteraction, TheHeadersMenuChangesTheModulatorsType) {
    const int marks = dirty_marks();
    const qor::Rect header = window_rect(Id::Mod2Header);
    const std::vector<qor::MenuEntry> entries{{"ADSR"}, {"MSEG"}, {"LFO"}, {"XLFO"}};
    const std::int32_t menu_height = qor::menu_face::entry_rect(entries, 100, entries.size() - 1).bottom;
    look_at({header.left, header.top, header.right, header.bottom + menu_height + 8});
    const qor::Point body{header.left + 40, (header.top + header.bottom) / 2};
    click(body);
    click(body);
    gui_test::MenuUser user(entries, pump(), shown);
    ASSERT_TRUE(user.sees_menu());
    const XPoint left = screen_point(device({header.left, header.bottom})),
                 right = screen_point(device({header.right, header.bottom}));
    EXPECT_EQ(user.where().y, left.y) << "the menu is not under the header";
    EXPECT_GE(user.where().x, left.x) << "the menu is not under the header";
    EXPECT_LT(user.where().x, right.x) << "the menu is not under the header";
    ASSERT_TRUE(user.points_at(2));
    user.click();
    ASSERT_TRUE(user.sees_it_gone());
    ASSERT_TRUE(run_ticks(*session, 3));
    EXPECT_GT(dirty_marks(), marks);

    const std::vector<std::uint8_t> saved = session->save_state();
    qor::SpanSource in(saved);
    const qor::StateMap state = qor::chunk::read_state_chunk(in);
    ASSERT_TRUE(state.values.count(57));
    EXPECT_EQ(state.values.at(57), 2.0f) << "modulator 2 is not an LFO";
}

// A held note rendered through the plug-in library's CLAP entry from a saved
// state: what a host plays after loading the project.
std::vector<float> render_state(const std::vector<std::uint8_t>& state) {
    morvane_tool::ClapLibrary library(MORVANE_PLUGIN_PATH);
    morvane_tool::HostedPlugin plugin(library);
    EXPECT_TRUE(plugin.load_state(state)) << "the plug-in refused the saved state";
    constexpr std::uint32_t kFrames = 512;
    plugin.activate(48000, kFrames);
    std::vector<float> left(kFrames), right(kFrames), rendered;
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    ClapEventLists events;
    clap_event_midi_t note{{sizeof(clap_event_midi_t), 0, 0, CLAP_EVENT_MIDI, 0}, 0, {0x90, 57, 100}};
    for (int block = 0; block < 8; ++block) {
        events.headers.clear();
        if (block == 0) events.headers.push_back(&note.header);
        const clap_process_t process{block * kFrames, kFrames, nullptr, nullptr, &output, 0, 1, &events.in, &events.out};
        plugin.process(process);
        rendered.insert(rendered.end(), left.begin(), left.end());
    }
    plugin.deactivate();
    return rendered;
}

// The first wave slot's display opens the wave editor; with the pencil the
// user paints steps across it; the display closes it again. The sound the
// host saves then plays the drawn wave.
TEST_P(EditorInteraction, AWaveDrawnInTheWaveEditorIsWhatTheHostPlays) {
    const std::vector<std::uint8_t> before = session->save_state();
    const int marks = dirty_marks();
    look_at(window_rect(Id::Osc1WaveADisplay));
    click(centre_of(Id::Osc1WaveADisplay));
    const qor::Rect editor = window_rect(Id::WaveEditorPoints);
    const qor::Point start{editor.left + 30, editor.top + 40};
    look_at(qor::united(window_rect(Id::WaveEditorDrawMode), spanning({start, {start.x + 45 * 12, start.y + 2 * 80}})));
    click(centre_of(Id::WaveEditorDrawMode));   // the pencil: draw mode
    pointer_to(start);
    button(true);
    for (int step = 1; step <= 12; ++step) pointer_to({start.x + 45 * step, start.y + (step % 3) * 80});
    button(false);
    pointer_far_away();
    look_at(window_rect(Id::Osc1WaveADisplay));
    click(centre_of(Id::Osc1WaveADisplay));
    ASSERT_TRUE(run_ticks(*session, 3));
    EXPECT_GT(dirty_marks(), marks);

    const std::vector<std::uint8_t> after = session->save_state();
    ASSERT_NE(after, before);
    const std::vector<float> old_sound = render_state(before), new_sound = render_state(after);
    double difference = 0.0;
    for (std::size_t i = 0; i < old_sound.size(); ++i) difference += std::fabs(old_sound[i] - new_sound[i]);
    EXPECT_GT(difference / static_cast<double>(old_sound.size()), 0.01) << "the drawn wave does not sound";
    const auto loud = std::max_element(new_sound.begin(), new_sound.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_GT(std::fabs(*loud), 0.01f);
}

double mean_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// The routings a saved state holds for one destination.
Morvane::MatrixList saved_matrix(const std::vector<std::uint8_t>& saved, Morvane::ModDestination d) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    qor::SpanSource in(saved);
    plugin.apply_state(qor::chunk::read_state_chunk(in), false);
    std::lock_guard lock(plugin.command_lock());
    return plugin.matrix[static_cast<std::size_t>(d)];
}

// "Mod 3" (an LFO) dragged from its header onto the first filter's cutoff:
// the popup opens under the knob, a click on its bar sets the amount, the
// knob shows its range and the saved sound now moves; the popup's cross
// takes the routing away again.
TEST_P(EditorInteraction, AModulatorDraggedOntoTheCutoffModulatesTheSound) {
    // The pixels of the modulation colour around the knob on the screen.
    const qor::Rect knob_rect = shown.to_device(window_rect(kFilter1CutoffKnob));
    const auto modulation_pixels = [&] {
        int count = 0;
        for (std::uint32_t p : gui_test::server_pixels(display, editor_window, knob_rect.left, knob_rect.top,
                                                       knob_rect.width(), knob_rect.height())) {
            const unsigned r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            count += r > 150 && g < 110 && b < 90;
        }
        return count;
    };
    const qor::Rect header = window_rect(Id::Mod3Header);
    const qor::Point icon{header.left + 142, header.top + 12};
    const qor::Point knob = centre_of(kFilter1CutoffKnob);
    // The popup: 8 pixels under the knob, 48 to its left, inside the window.
    const qor::Rect place = window_rect(kFilter1CutoffKnob);
    const qor::Point popup{std::min(place.left - 48, 1046 - 468), place.bottom + 8};
    const qor::Point bar{popup.x + 147 + 2 + 177, popup.y + 54};   // 3/4 of the bar
    const qor::Point cross{popup.x + 446, popup.y + 54};          // the row's cross
    look_at(qor::united(place, spanning({icon, bar, cross})));
    cutoff_to_middle_from_host();
    const std::vector<std::uint8_t> before = session->save_state();
    EXPECT_EQ(modulation_pixels(), 0);

    pointer_to(icon);
    button(true);
    for (int step = 1; step <= 6; ++step)
        pointer_to({icon.x + (knob.x - icon.x) * step / 6, icon.y + (knob.y - icon.y) * step / 6});
    button(false);

    click(bar);
    EXPECT_GT(modulation_pixels(), 20) << "the knob shows no range";

    const std::vector<std::uint8_t> modulated = session->save_state();
    const Morvane::MatrixList routed = saved_matrix(modulated, Morvane::ModDestination::Filter1Cutoff);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].source, static_cast<std::uint8_t>(Morvane::ModSlot::Mod3));
    EXPECT_NEAR(routed[0].amount, 72.0f, 1.0f);
    const std::vector<float> plain = render_state(before), moving = render_state(modulated);
    EXPECT_GT(mean_difference(plain, moving), 0.005) << "the modulation does not sound";

    click(cross);
    const std::vector<std::uint8_t> removed = session->save_state();
    EXPECT_TRUE(saved_matrix(removed, Morvane::ModDestination::Filter1Cutoff).empty());
    EXPECT_EQ(modulation_pixels(), 0);
    EXPECT_LT(mean_difference(plain, render_state(removed)), 1e-6);
}

// The logo's zoom menu, at the editor's zoom: the step the user picks there
// is asked of the host. Refused, the editor stays at its size and zoom and
// works on (a knob drag does what it did); agreed, the window takes the
// step's size and the hand finds the knob where it now is.
TEST_P(EditorInteraction, TheZoomMenuAsksTheHostForTheStepPicked) {
    const qor::Size size = zoom().to_device(qor::Size{kEditorWidth, kEditorHeight});
    const double dragged = cutoff_dragged_up();

    const qor::Scale refused = *qor::Scale::exactly(125);
    host_accepts_resizes(false);
    pick_zoom(refused);
    EXPECT_EQ(resize_asked(), refused.to_device(qor::Size{kEditorWidth, kEditorHeight}));
    ASSERT_TRUE(run_ticks(*session, 3));
    EXPECT_EQ(window_size(), size) << "refused, yet resized";
    EXPECT_EQ(session->editor_size(), size);
    EXPECT_EQ(cutoff_dragged_up(), dragged) << "the editor does not work on at its zoom";

    const qor::Scale agreed = *qor::Scale::exactly(zoom().percent() == 200 ? 150 : 200);
    const qor::Size agreed_size = agreed.to_device(qor::Size{kEditorWidth, kEditorHeight});
    host_accepts_resizes(true);
    pick_zoom(agreed);
    EXPECT_EQ(resize_asked(), agreed_size);
    ASSERT_TRUE(pump()([&] { return window_size() == agreed_size; }))
        << "the window stayed " << window_size().width << " x " << window_size().height;
    EXPECT_EQ(session->editor_size(), agreed_size);
    EXPECT_EQ(Morvane::remembered_zoom(Morvane::library_folder()), agreed) << "the choice is not remembered";
    zoomed_to(agreed);
    EXPECT_EQ(cutoff_dragged_up(), dragged) << "the hand misses the knob at " << agreed.percent() << " %";
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorInteraction, both_formats_at({100, 150, 200}), seat_name);

} // namespace
} // namespace editor_host_test
