// The editor as hosts open it from the real plug-in library, in both
// formats: one child window of the editor's size inside the host's window and
// nothing anywhere else, gone again when the host closes it; the host's loop
// registrations; the answers of clap.gui and IPlugView at their edges; host
// automation and state loads while the editor is open.
#include "editor_host_fixture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include "framework/clap/posix_fd_support.h"

namespace editor_host_test {
namespace {

using namespace std::string_literals;

// ---- both formats

TEST_P(EditorHostInBothFormats, OpensOneMappedEditorWindowInsideTheParentAndRemovesItOnClose) {
    EditorSession& session = load();
    const ::Window parent = make_parent();
    // The list is taken after make_parent, so the host's own window is already in it. A window the
    // editor put on the root at any later point then makes the comparisons below differ.
    const std::vector<::Window> at_root = children(root);

    session.open_editor(parent);
    expect_one_editor_window(parent);
    ASSERT_TRUE(run_ticks(session));
    expect_one_editor_window(parent);
    EXPECT_EQ(children(root), at_root) << "the editor put a window elsewhere than in the host's";

    session.close_editor();
    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(children(root), at_root);
    // The root and the parent were both checked empty of the editor before this call, so the check
    // after it shows that closing twice brings nothing back.
    session.close_editor();   // a second close is harmless
    EXPECT_TRUE(children(parent).empty());
}

TEST_P(EditorHostInBothFormats, OpensAndClosesManyTimes) {
    EditorSession& session = load();
    const ::Window parent = make_parent();
    const std::vector<::Window> at_root = children(root);
    // A window, timer or descriptor left over from one round would still be there in the next, so
    // the counts are checked inside the loop and the trace names the round that left it.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        session.open_editor(parent);
        ASSERT_TRUE(run_ticks(session, 2));
        // A window id of 0 means that no editor window was found. The fatal check ends the test at
        // that round instead of repeating the same failure through the rest.
        ASSERT_NE(expect_one_editor_window(parent), 0u);
        session.close_editor();
        ASSERT_TRUE(children(parent).empty());
        // The counts are unsigned, so their sum is 0 only when both are 0 and one check covers
        // timers and descriptors.
        EXPECT_EQ(session.loop().timer_count() + session.loop().fd_count(), 0u);
    }
    EXPECT_EQ(children(root), at_root);
}

TEST_P(EditorHostInBothFormats, TwoInstancesKeepAnEditorEach) {
    EditorSession& first = load();
    EditorSession& second = load();
    const ::Window a = make_parent(20, 20), b = make_parent(200, 300);
    first.open_editor(a);
    second.open_editor(b);
    ASSERT_TRUE(run_ticks(first, 3));
    ASSERT_TRUE(run_ticks(second, 3));
    // The id is kept, not just the fact that there is a window: after the first editor closes, the
    // second parent must still hold this very window and not one made anew in its place.
    const ::Window in_b = expect_one_editor_window(b);
    expect_one_editor_window(a);

    first.close_editor();
    EXPECT_TRUE(children(a).empty());
    // The second session's loop runs again after the first editor has gone, so anything the two
    // editors share and the first one tore down would show here.
    ASSERT_TRUE(run_ticks(second, 3));
    EXPECT_EQ(children(b), std::vector<::Window>{in_b});
    second.close_editor();
    EXPECT_TRUE(children(b).empty());
}

// A state load refreshes the open editor; a parent the host destroys first
// takes the editor's window with it, and closing afterwards is still clean.
TEST_P(EditorHostInBothFormats, StateLoadsAndAParentDestroyedFirstAreHarmless) {
    EditorSession& session = load();
    // The state is saved before the editor opens and the same bytes are loaded five times. The
    // empty check matters because loading nothing would exercise no refresh.
    const std::vector<std::uint8_t> state = session.save_state();
    ASSERT_FALSE(state.empty());
    const ::Window parent = make_parent();
    session.open_editor(parent);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(session.load_state(state));
        // The ticks after each load give the open editor its turn to take up the new state before
        // the next load replaces it.
        ASSERT_TRUE(run_ticks(session, 2));
    }
    expect_one_editor_window(parent);

    // The X server destroys a window's children with it, so this also removes the editor's window
    // without the plug-in being asked. XSync waits until the server has done so, which makes sure
    // that the ticks below run against a window that no longer exists.
    XDestroyWindow(display, parent);
    XSync(display, False);
    // The ids in this list now name a destroyed window, so they are dropped before anything can
    // use them again.
    parents.clear();
    ASSERT_TRUE(run_ticks(session, 3));
    session.close_editor();
    // The window went with its parent, but the timer and the descriptor live in the host's loop
    // and go only when the editor withdraws them, so they are counted after the close.
    EXPECT_EQ(session.loop().timer_count() + session.loop().fd_count(), 0u);
}

// The host as an XEmbed embedder, as the SDK's editorhost, GtkSocket and
// JUCE are: the editor's window carries _XEMBED_INFO when it appears, says
// it is mapped once embedded, and takes the focus and activation messages
// through the host's loop.
TEST_P(EditorHostInBothFormats, SpeaksXEmbedWithAnEmbeddingHost) {
    namespace xembed = gui_test::xembed;
    EditorSession& session = load();
    const ::Window parent = make_parent();
    session.open_editor(parent);
    const ::Window client = expect_one_editor_window(parent);
    ASSERT_NE(client, 0u);
    const std::optional<xembed::Info> first = xembed::read_info(display, client);
    ASSERT_TRUE(first) << "no _XEMBED_INFO: the SDK's editorhost exits";
    EXPECT_EQ(first->version, 0);
    // Before it is embedded the client must not claim to be mapped, so the flags start at 0. This
    // also gives the wait below a real change to look for, from 0 to kMapped.
    EXPECT_EQ(first->flags, 0);

    // For this message the protocol carries the embedder's window as the first data value and the
    // protocol version as the second, here the parent's id and version 0.
    xembed::send(display, client, xembed::kEmbeddedNotify, 0, static_cast<long>(parent), 0);
    for (long message : {xembed::kWindowActivate, xembed::kFocusIn, xembed::kFocusOut, xembed::kWindowDeactivate})
        xembed::send(display, client, message, xembed::kFocusCurrent);
    // The messages travel through the server and are handled when the host's loop runs the editor,
    // so the answer can't be read straight after sending. The condition reads the property afresh
    // on each try, and a missing property counts as not yet rather than as a failure.
    EXPECT_TRUE(session.loop().run_until(
        [&] {
            const auto info = xembed::read_info(display, client);
            return info && info->flags == xembed::kMapped;
        },
        gui_test::kPatience));
    ASSERT_TRUE(run_ticks(session, 3));
    expect_one_editor_window(parent);
    session.close_editor();
    EXPECT_TRUE(children(parent).empty());
}

// The parameter is both the format passed to load and the last part of the test's name, as in
// Formats/EditorHostInBothFormats.OpensAndClosesManyTimes/clap. Such names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, EditorHostInBothFormats, ::testing::Values("clap", "vst3"),
                         [](const auto& info) { return std::string(info.param); });

// ---- CLAP

class ClapEditorHost : public EditorHost {
protected:
    void SetUp() override {
        EditorHost::SetUp();
        // A skip in the base class returns only from the base's SetUp, so this one has to stop by
        // itself or it would load the plug-in for a test that isn't going to run.
        if (IsSkipped()) return;
        // The cast is unchecked and relies on the format name: "clap" must give a
        // ClapEditorSession. Change the two together.
        session = &static_cast<ClapEditorSession&>(load("clap"));
        plugin = &session->hosted.plugin();
        gui = session->hosted.gui();
        // A fatal failure in SetUp keeps the test body from running, so the tests below can use
        // gui without checking it.
        ASSERT_NE(gui, nullptr);
    }

    // Asks the plug-in directly, with any API name the caller likes. The window id goes into a
    // union, so the name in api is the one thing that tells the plug-in how to read it.
    bool set_parent(const char* api, unsigned long window) {
        clap_window_t w{};
        w.api = api;
        w.x11 = window;
        return gui->set_parent(plugin, &w);
    }

    // Finds a parameter's id by its exact name. A missing name is recorded as a failure but
    // doesn't stop the caller, which goes on with CLAP_INVALID_ID.
    clap_id param_id(const char* name) {
        for (const clap_param_info_t& info : session->hosted.parameter_infos())
            if (std::strcmp(info.name, name) == 0) return info.id;
        ADD_FAILURE() << "no parameter " << name;
        return CLAP_INVALID_ID;
    }

    ClapEditorSession* session = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F(ClapEditorHost, OffersOnlyAnEmbeddedX11Window) {
    struct Case {
        const char* api;
        bool floating;
        bool supported;
    };
    // Windowing APIs of other platforms, a floating window, a name in the wrong case, an empty
    // name and null are all refused. "X11" is there because CLAP's name is "x11", so the
    // comparison has to respect case.
    const Case cases[] = {
        {CLAP_WINDOW_API_X11, false, true},    {CLAP_WINDOW_API_X11, true, false},
        {CLAP_WINDOW_API_WIN32, false, false}, {CLAP_WINDOW_API_COCOA, false, false},
        {CLAP_WINDOW_API_WAYLAND, false, false}, {"X11", false, false},
        {"", false, false},                    {nullptr, false, false},
    };
    for (const Case& c : cases) {
        // Null gets its own text because a std::string can't be built from a null pointer. The
        // second case, for one, reads "x11" floating.
        SCOPED_TRACE((c.api ? "\""s + c.api + "\"" : "null"s) + (c.floating ? " floating" : " embedded"));
        EXPECT_EQ(gui->is_api_supported(plugin, c.api, c.floating), c.supported);
        // create must give the same answer as is_api_supported. destroy follows in both outcomes,
        // so it also has to cope with a GUI that was refused, and the next case starts from
        // nothing.
        EXPECT_EQ(gui->create(plugin, c.api, c.floating), c.supported);
        gui->destroy(plugin);
    }
    const char* api = nullptr;
    // Starts as true so that the check below passes only if the plug-in really writes false.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
    EXPECT_EQ(session->hosted.loop.timer_count(), 0u) << "create alone makes nothing";
}

// The editor's sizes are those of its zoom steps: 100 % unless a zoom was
// asked for (nothing is remembered here, and the test display has no dpi).
TEST_F(ClapEditorHost, HasTheSizesOfItsZoomSteps) {
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 1046u);
    EXPECT_EQ(h, 674u);
    EXPECT_FALSE(gui->get_size(plugin, nullptr, &h));
    EXPECT_TRUE(gui->can_resize(plugin));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
    EXPECT_TRUE(hints.preserve_aspect_ratio);
    // Multiplying crosswise compares the ratios without rounding and accepts any reduced form: 523
    // by 337 passes too, since 523 * 674 and 337 * 1046 are both 352502.
    EXPECT_EQ(hints.aspect_ratio_width * 674, hints.aspect_ratio_height * 1046);
    std::uint32_t aw = 800, ah = 600;
    ASSERT_TRUE(gui->adjust_size(plugin, &aw, &ah));   // smaller than every step: the smallest
    EXPECT_EQ(aw, 1046u);
    EXPECT_EQ(ah, 674u);
    EXPECT_FALSE(gui->set_size(plugin, 800, 600)) << "not the size it snaps to";
    // The scale picks the step: at 2.0 the size becomes 2 * 1046 = 2092 by 2 * 674 = 1348.
    ASSERT_TRUE(gui->set_scale(plugin, 2.0));
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 2092u);
    EXPECT_EQ(h, 1348u);
    clap_window_t transient{};
    transient.api = CLAP_WINDOW_API_X11;
    // A transient parent belongs to a floating window, which this editor doesn't offer, so even a
    // well-formed X11 window is refused.
    EXPECT_FALSE(gui->set_transient(plugin, &transient));
    gui->suggest_title(plugin, "title");
    // No parent has been set in this test, so show and hide have to answer true while there is no
    // window to act on.
    EXPECT_TRUE(gui->show(plugin));
    EXPECT_TRUE(gui->hide(plugin));
}

TEST_F(ClapEditorHost, RegistersItsTimerAndWindowDescriptorAndUnregistersThemOnDestroy) {
    gui->destroy(plugin);   // before any window: harmless
    const ::Window parent = make_parent();
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(set_parent(CLAP_WINDOW_API_X11, parent));
    // Both registrations are made by the time set_parent returns, before the loop has run at all.
    EXPECT_EQ(session->hosted.loop.timer_count(), 1u);
    EXPECT_EQ(session->hosted.loop.fd_count(), 1u);
    ASSERT_TRUE(run_ticks(*session, 3));

    gui->destroy(plugin);
    EXPECT_EQ(session->hosted.loop.timer_count(), 0u);
    EXPECT_EQ(session->hosted.loop.fd_count(), 0u);
    EXPECT_TRUE(children(parent).empty());
    gui->destroy(plugin);
    // These two are running totals, while timer_count and fd_count tell what is registered now. A
    // total of 1 after the ticks and a second destroy shows that nothing was registered again
    // along the way.
    EXPECT_EQ(session->hosted.timers_registered, 1);
    EXPECT_EQ(session->hosted.fds_registered, 1);
}

TEST_F(ClapEditorHost, SetParentAgainLeavesOneWindowInTheLatestParent) {
    const ::Window a = make_parent(), b = make_parent(300, 200);
    // There is no create before these calls: set_parent must work by itself, then with the parent
    // it already has, and then move the editor to another parent.
    ASSERT_TRUE(set_parent(CLAP_WINDOW_API_X11, a));
    ASSERT_TRUE(set_parent(CLAP_WINDOW_API_X11, a));
    expect_one_editor_window(a);
    ASSERT_TRUE(set_parent(CLAP_WINDOW_API_X11, b));
    EXPECT_TRUE(children(a).empty());
    expect_one_editor_window(b);
    // Three set_parent calls leave one timer and one descriptor, so what belonged to an earlier
    // window must be withdrawn when a new one takes its place.
    EXPECT_EQ(session->hosted.loop.timer_count(), 1u);
    EXPECT_EQ(session->hosted.loop.fd_count(), 1u);
    gui->destroy(plugin);
    EXPECT_TRUE(children(b).empty());
}

TEST_F(ClapEditorHost, AParentThatCannotHoldTheEditorLeavesNothingBehind) {
    const std::vector<::Window> at_root = children(root);
    const ::Window parent = make_parent();
    // The window itself is valid here and only the API name is wrong, so the refusal has to come
    // from the name.
    EXPECT_FALSE(set_parent(CLAP_WINDOW_API_WIN32, parent));
    EXPECT_FALSE(gui->set_parent(plugin, nullptr));
    // An id the server never gave out.
    EXPECT_FALSE(set_parent(CLAP_WINDOW_API_X11, 0x7FFFFFF0ul));
    EXPECT_TRUE(children(parent).empty());
    // at_root was taken before make_parent, so exactly one more window is right, the parent. Two
    // more would mean that a refused editor was left on the root.
    EXPECT_EQ(children(root).size(), at_root.size() + 1);
    EXPECT_EQ(session->hosted.loop.timer_count() + session->hosted.loop.fd_count(), 0u);
    gui->destroy(plugin);
}

// What a host offers is asked only when the GUI is made: a probe instance
// whose host offers nothing at all still hears that the embedded "x11" window
// is supported (Qtractor asks one, and offers no editor otherwise). A host
// with timers ticks the editor with one, taking the window's events on the
// tick too when it watches no descriptors; a host that watches descriptors
// but has no timers watches a timer descriptor of the editor's beside the
// window's connection. Either way the host's changes reach the screen.
TEST(ClapEditorHostSupport, EveryHostThatCanDriveTheEditorGetsOne) {
    SKIP_WITHOUT_TEST_DISPLAY();
    // A connection opened without a display name uses this variable, so it is set before the
    // plug-in is loaded.
    setenv("DISPLAY", gui_test::test_display_name(), 1);
    Display* display = gui_test::open_test_display();
    ASSERT_NE(display, nullptr);
    struct Case {
        const char* offer;
        bool timers, descriptors;
        std::size_t timers_registered, descriptors_registered;
    };
    const Case cases[] = {
        {"timers and descriptors", true, true, 1, 1},
        {"timers only", true, false, 1, 0},
        {"descriptors only", false, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer);
        const ::Window parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kEditorWidth, kEditorHeight, 0, 0, 0);
        XMapWindow(display, parent);
        // The parent is made on this connection and used from the plug-in's. Requests on different
        // connections have no common order, so the server must have made the window before its id
        // is handed over.
        XSync(display, False);
        ClapEditorSession session(MORVANE_PLUGIN_PATH);
        // The offers must be settled before open_editor, which makes the GUI. A session is built
        // for each case, so none inherits what the one before it registered.
        session.hosted.offer_timer_support = c.timers;
        session.hosted.offer_fd_support = c.descriptors;
        const clap_plugin_t* plugin = &session.hosted.plugin();
        const clap_plugin_gui_t* gui = session.hosted.gui();
        ASSERT_NE(gui, nullptr);
        EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
        session.open_editor(parent);
        EXPECT_EQ(session.hosted.loop.timer_count(), c.timers_registered);
        EXPECT_EQ(session.hosted.loop.fd_count(), c.descriptors_registered);

        XSync(display, False);
        const std::vector<::Window> inside = children_of(display, parent);
        // Fatal because inside[0] is read from here on.
        ASSERT_EQ(inside.size(), 1u);
        const auto shown = [&] { return gui_test::server_pixels(display, inside[0], 0, 0, kEditorWidth, kEditorHeight); };
        // A window counts as painted once some pixel differs from the first one. A single flat
        // colour, as a new window may show, doesn't count, and neither does an empty reading.
        const auto painted = [](const std::vector<std::uint32_t>& pixels) {
            return !pixels.empty() && std::any_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != pixels[0]; });
        };
        std::vector<std::uint32_t> before;
        // The condition stores each reading in before, so when the wait ends it holds the very
        // picture that passed and the later comparison starts from there.
        ASSERT_TRUE(session.loop().run_until([&] { return painted(before = shown()); }, gui_test::kPatience))
            << "the editor never showed itself";

        // The host moves the cutoff from the top of its range to the bottom.
        clap_param_info_t cutoff{};
        for (const clap_param_info_t& info : session.hosted.parameter_infos())
            if (std::strcmp(info.name, "Filter1 Cutoff") == 0) cutoff = info;
        // cutoff starts zeroed, so if no parameter matched, its name is still empty and the test
        // stops here instead of sending an event for id 0.
        ASSERT_STREQ(cutoff.name, "Filter1 Cutoff");
        // The four -1 values are wildcards for note, port, channel and key, so the change applies
        // to the parameter as a whole. The last value is the bottom of its range.
        clap_event_param_value_t event{{sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0},
                                       cutoff.id, nullptr, -1, -1, -1, -1, cutoff.min_value};
        const clap_event_header_t* header = &event.header;
        // A list of one event. CLAP takes plain function pointers, so the lambdas can't capture
        // anything, and the event is reached through ctx, which holds the address of the header
        // pointer and is therefore dereferenced once.
        const clap_input_events_t in{&header, [](const clap_input_events_t*) { return std::uint32_t{1}; },
                                     [](const clap_input_events_t* l, std::uint32_t) {
                                         return *static_cast<const clap_event_header_t* const*>(l->ctx);
                                     }};
        const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        // The plug-in isn't activated in this test and no block is processed, so flush is the way
        // the event gets in.
        session.hosted.params()->flush(plugin, &in, &out);
        // Any pixel that differs from the stored picture is enough. The loop has to run meanwhile,
        // since the redraw comes from the timer or descriptor the editor registered.
        EXPECT_TRUE(session.loop().run_until([&] { return shown() != before; }, gui_test::kPatience))
            << "the host's change never reached the screen: nothing ticks the editor";

        session.close_editor();
        EXPECT_EQ(session.hosted.loop.timer_count() + session.hosted.loop.fd_count(), 0u);
        XSync(display, False);
        EXPECT_TRUE(children_of(display, parent).empty());
        XDestroyWindow(display, parent);
    }
    XCloseDisplay(display);
}

// Only a host with neither timers nor descriptor watches could never get the
// editor painted: the API is still supported, but making the GUI fails and
// says why on standard error.
TEST(ClapEditorHostSupport, AHostWithNeitherTimersNorDescriptorWatchesIsRefusedWhenTheGuiIsMade) {
    SKIP_WITHOUT_TEST_DISPLAY();
    ClapEditorSession session(MORVANE_PLUGIN_PATH);
    session.hosted.offer_timer_support = false;
    session.hosted.offer_fd_support = false;
    const clap_plugin_t* plugin = &session.hosted.plugin();
    const clap_plugin_gui_t* gui = session.hosted.gui();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The three searches check the wording loosely: the prefix that marks the message, and the
    // names of both extensions, either of which would have been enough.
    EXPECT_NE(said.find("Morvane3: no editor:"), std::string::npos) << said;
    EXPECT_NE(said.find("clap.timer-support"), std::string::npos) << said;
    EXPECT_NE(said.find("clap.posix-fd-support"), std::string::npos) << said;
    ::testing::internal::CaptureStderr();
    // The host side turns the refusal into an exception. No window was made for this test, and 1
    // is merely some id to pass. Standard error is captured again so that the expected message
    // doesn't clutter the test's output.
    EXPECT_THROW(session.open_editor(1), morvane_tool::HostError);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.hosted.loop.timer_count() + session.hosted.loop.fd_count(), 0u);
}

// Automation delivered with blocks and values set between them while the
// editor runs: every block is rendered and every value lands.
TEST_F(ClapEditorHost, HostAutomationWhileTheEditorIsOpen) {
    morvane_tool::HostedPlugin& hosted = session->hosted;
    const clap_id cutoff = param_id("Filter1 Cutoff");
    clap_param_info_t info{};
    for (const clap_param_info_t& i : hosted.parameter_infos())
        if (i.id == cutoff) info = i;
    hosted.open_editor(make_parent());
    hosted.activate(48000, 256);

    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    clap_event_param_value_t event{};
    // header keeps pointing at this one event, which is assigned a new value in each round. Its
    // address doesn't change, so the input list can be built once and still delivers the latest
    // value.
    const clap_event_header_t* header = &event.header;
    const clap_input_events_t in{&header, [](const clap_input_events_t*) { return std::uint32_t{1}; },
                                 [](const clap_input_events_t* l, std::uint32_t) {
                                     return *static_cast<const clap_event_header_t* const*>(l->ctx);
                                 }};
    const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    for (int i = 0; i < 60; ++i) {
        // Since 7 and 20 have no common factor, twenty rounds visit the twenty steps from 0/19 to
        // 19/19 once each, in jumps: rounds 0 to 3 give 0, 7, 14 and 1, and round 17 gives 19, the
        // top of the range. Neighbouring rounds lie at least 7/19 of the range apart, so a value
        // left from the block before can't pass the check below.
        const double value = info.min_value + (info.max_value - info.min_value) * ((i * 7) % 20) / 19.0;
        event = {{sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0}, cutoff, nullptr, -1, -1, -1, -1,
                 value};
        // The block has no input buses and one stereo output. The first field is the running
        // sample position, which grows by the 256 frames of each block.
        const clap_process_t block{i * 256, 256, nullptr, nullptr, &output, 0, 1, &in, &out};
        ASSERT_EQ(hosted.process(block), CLAP_PROCESS_CONTINUE);
        double now = -1.0;
        ASSERT_TRUE(hosted.params()->get_value(plugin, cutoff, &now));
        // The tolerance is a thousandth of the parameter's range, far finer than the 1/19 between
        // two steps.
        EXPECT_NEAR(now, value, 1e-3 * (info.max_value - info.min_value));
        // The loop turns after rounds 0, 4, 8 and so on, 15 times in all, so the editor runs
        // between blocks and also has to catch up with several changes at once.
        if (i % 4 == 0) session->turn(milliseconds(16));
    }
    hosted.deactivate();
    // The editor stays open after the plug-in is deactivated and must keep ticking without any
    // processing.
    ASSERT_TRUE(run_ticks(*session, 3));
    hosted.close_editor();
}

// ---- VST3

class Vst3EditorHost : public EditorHost {
protected:
    void SetUp() override {
        EditorHost::SetUp();
        // As in the CLAP fixture, a skip in the base must also end this SetUp before anything is
        // loaded.
        if (IsSkipped()) return;
        session = &static_cast<Vst3EditorSession&>(load("vst3"));
    }
    // The caller owns the view this returns and must release it. The name is passed on as it is,
    // so tests can also ask for a view that doesn't exist.
    Steinberg::IPlugView* create_view(const char* name = "editor") {
        return session->instance.controller().createView(name);
    }
    morvane_tool::PlugFrame& frame() { return session->instance.frame; }

    Vst3EditorSession* session = nullptr;
};

TEST_F(Vst3EditorHost, OffersOnlyAnEmbeddedX11Window) {
    Steinberg::IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    struct Case {
        Steinberg::FIDString type;
        Steinberg::tresult answer;
    };
    const Case cases[] = {{Steinberg::kPlatformTypeX11EmbedWindowID, Steinberg::kResultOk},
                          {Steinberg::kPlatformTypeHWND, Steinberg::kResultFalse},
                          {Steinberg::kPlatformTypeNSView, Steinberg::kResultFalse},
                          {Steinberg::kPlatformTypeHIView, Steinberg::kResultFalse},
                          {"X11", Steinberg::kResultFalse},
                          {nullptr, Steinberg::kResultFalse}};
    const ::Window parent = make_parent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "null");
        // A type that is refused here must be refused by attached too, and the parent must stay
        // empty. The window travels as the pointer's own value, not as the address of a variable,
        // hence the cast.
        EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.answer);
        if (c.answer != Steinberg::kResultOk) {
            EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), c.type), Steinberg::kResultFalse);
            EXPECT_TRUE(children(parent).empty());
        }
    }
    // With the right type but no parent the answer is kInvalidArgument rather than kResultFalse,
    // so the two kinds of refusal stay apart.
    EXPECT_EQ(view->attached(nullptr, Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kInvalidArgument);
    view->release();
}

// The view's sizes are those of the editor's zoom steps, 100 % here.
TEST_F(Vst3EditorHost, ViewsByNameAndTheSizesOfTheirZoomSteps) {
    EXPECT_EQ(create_view("other"), nullptr);
    EXPECT_EQ(create_view(nullptr), nullptr);
    Steinberg::IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    // The odd starting values make sure that getSize writes all four edges.
    Steinberg::ViewRect rect{1, 2, 3, 4};
    ASSERT_EQ(view->getSize(&rect), Steinberg::kResultOk);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1046);
    EXPECT_EQ(rect.bottom, 674);
    EXPECT_EQ(view->getSize(nullptr), Steinberg::kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), Steinberg::kInvalidArgument);
    EXPECT_EQ(view->canResize(), Steinberg::kResultTrue);
    // The rectangle already has the size of a zoom step, so the constraint check must accept it
    // and leave 1046 by 674 as it was.
    EXPECT_EQ(view->checkSizeConstraint(&rect), Steinberg::kResultTrue);
    EXPECT_EQ(rect.right - rect.left, 1046);
    EXPECT_EQ(rect.bottom - rect.top, 674);
    // kResultFalse tells the host that the view didn't take the input, so these events stay with
    // the host. No window is attached at this point.
    EXPECT_EQ(view->onWheel(1.0f), Steinberg::kResultFalse);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), Steinberg::kResultFalse);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), Steinberg::kResultFalse);
    EXPECT_EQ(view->onFocus(true), Steinberg::kResultFalse);
    // The host's rectangle is what getSize reports from then on.
    Steinberg::ViewRect placed{10, 20, 1056, 694};
    // The rectangle is moved but not resized: 1056 - 10 = 1046 and 694 - 20 = 674. The view has to
    // keep the position as well as the size.
    EXPECT_EQ(view->onSize(&placed), Steinberg::kResultOk);
    ASSERT_EQ(view->getSize(&rect), Steinberg::kResultOk);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 694);
    EXPECT_EQ(view->removed(), Steinberg::kResultOk) << "removed without attached";
    void* again = nullptr;
    EXPECT_EQ(view->queryInterface(Steinberg::IPlugView::iid, &again), Steinberg::kResultOk);
    EXPECT_EQ(again, view);
    // queryInterface added a reference to the same view, so it is given back here and the one from
    // createView below.
    static_cast<Steinberg::IPlugView*>(again)->release();
    view->release();
}

TEST_F(Vst3EditorHost, RegistersWithTheRunLoopAndUnregistersOnRemoved) {
    Steinberg::IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    const ::Window a = make_parent(), b = make_parent(300, 200);
    // The frame comes before attached because it is where the view finds the run loop to register
    // with.
    ASSERT_EQ(view->setFrame(&frame()), Steinberg::kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(a), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultOk);
    EXPECT_EQ(frame().timer_count(), 1u);
    EXPECT_EQ(frame().event_handler_count(), 1u);
    ASSERT_TRUE(run_ticks(*session, 3));

    // Attached again, in the same parent and in another: one editor, one registration.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(a), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultOk);
    expect_one_editor_window(a);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(b), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultOk);
    EXPECT_TRUE(children(a).empty());
    expect_one_editor_window(b);
    // The counts are those of a single editor although attached has been called three times with
    // no removed between.
    EXPECT_EQ(frame().timer_count(), 1u);
    EXPECT_EQ(frame().event_handler_count(), 1u);
    ASSERT_TRUE(run_ticks(*session, 3));

    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    EXPECT_EQ(frame().timer_count(), 0u);
    EXPECT_EQ(frame().event_handler_count(), 0u);
    EXPECT_TRUE(children(b).empty());
    // The running total is 3, one timer for each attached call: even attaching to the same parent
    // again closes the editor and opens it anew. The live count stayed at 1 because each old timer
    // was withdrawn.
    EXPECT_EQ(frame().timers_registered, 3);
    // The view lets go of the frame before its last reference is released.
    view->setFrame(nullptr);
    view->release();
}

// Released while attached, the view closes its editor and leaves the run loop.
TEST_F(Vst3EditorHost, AViewReleasedWhileAttachedClosesItsEditor) {
    Steinberg::IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    const ::Window parent = make_parent();
    view->setFrame(&frame());
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    ASSERT_TRUE(run_ticks(*session, 2));
    // This gives back the only reference the test holds, with no removed before it, so the view
    // itself has to undo what attached did.
    view->release();
    EXPECT_EQ(frame().timer_count() + frame().event_handler_count(), 0u);
    EXPECT_TRUE(children(parent).empty());
}

// Without a frame there is no run loop: the editor still opens, painted once.
TEST_F(Vst3EditorHost, OpensWithoutARunLoop) {
    Steinberg::IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    const ::Window parent = make_parent();
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    expect_one_editor_window(parent);
    // The view was given no frame, so nothing may appear in the session's loop either. The window
    // checked above was there without a single tick.
    EXPECT_EQ(session->loop().timer_count() + session->loop().fd_count(), 0u);
    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    EXPECT_TRUE(children(parent).empty());
    view->release();
}

// A host that releases the plug-in before its view: the editor, which uses
// the plug-in, closes with it, and the view is left harmless.
TEST_F(Vst3EditorHost, ThePlugInGoingFirstClosesTheEditorOfItsView) {
    // The test needs an instance it can destroy early, so it makes its own instead of using the
    // session's. The module is declared first and is thus destroyed last: the view's code lives in
    // that library and is still called after the instance has gone. The loop likewise comes before
    // the frame that uses it.
    auto module = std::make_unique<morvane_tool::Vst3Module>(MORVANE_VST3_PATH);
    auto instance = std::make_unique<morvane_tool::Vst3Instance>(*module, "first");
    morvane_tool::HostLoop loop;
    morvane_tool::PlugFrame own_frame(loop);
    Steinberg::IPlugView* view = instance->controller().createView("editor");
    ASSERT_NE(view, nullptr);
    const ::Window parent = make_parent();
    view->setFrame(&own_frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    expect_one_editor_window(parent);

    // The view is still attached and the test still holds a reference to it. Destroying the
    // instance must close the window and withdraw the registrations at once, without any help from
    // the loop.
    instance.reset();
    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(own_frame.timer_count() + own_frame.event_handler_count(), 0u);
    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    // The view outlived its plug-in and has nothing left to edit, so attaching again is refused
    // with kResultFalse even though the parent and type are valid. removed, by contrast, still
    // answers kResultOk.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultFalse);
    EXPECT_TRUE(children(parent).empty());
    view->release();
}

TEST_F(Vst3EditorHost, HostAutomationWhileTheEditorIsOpen) {
    morvane_tool::Vst3Instance& instance = session->instance;
    // 0 stands for not found, and the check after the loop relies on the parameter's real id being
    // something else.
    Steinberg::Vst::ParamID cutoff = 0;
    for (const Steinberg::Vst::ParameterInfo& info : instance.parameter_infos()) {
        char title[128] = {};
        // VST3 titles are 16-bit characters. Narrowing them one by one is right for the plain
        // ASCII name sought here, and stopping at 127 keeps the closing zero of the zeroed array.
        for (int i = 0; i < 127 && info.title[i]; ++i) title[i] = static_cast<char>(info.title[i]);
        if (std::strcmp(title, "Filter1 Cutoff") == 0) cutoff = info.id;
    }
    ASSERT_NE(cutoff, 0u);
    session->open_editor(make_parent());
    instance.activate(48000, 256);
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    Steinberg::Vst::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    for (int i = 0; i < 60; ++i) {
        const double value = ((i * 7) % 20) / 19.0;
        morvane_tool::ParameterChanges changes;
        // The two ways in take turns: even rounds set the value on the controller, odd ones send
        // it with the block at sample 0. Round 0 sets 0 on the controller, and round 1 sends 7/19,
        // about 0.368, with the block.
        if (i % 2 == 0) {
            ASSERT_EQ(instance.controller().setParamNormalized(cutoff, value), Steinberg::kResultOk);
        } else {
            changes.add(cutoff, 0, value);
        }
        Steinberg::Vst::ProcessData data;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 256;
        data.numOutputs = 1;
        data.outputs = &bus;
        // In even rounds the list is still passed but holds no change, so the block must not
        // disturb the value just set on the controller.
        data.inputParameterChanges = &changes;
        ASSERT_EQ(instance.process(data), Steinberg::kResultOk);
        // Normalized values run from 0 to 1, so the tolerance needs no scaling by the range as it
        // does for CLAP. The controller must report the value whichever way it came.
        EXPECT_NEAR(instance.controller().getParamNormalized(cutoff), value, 1e-3);
        if (i % 4 == 0) session->turn(milliseconds(16));
    }
    instance.deactivate();
    ASSERT_TRUE(run_ticks(*session, 3));
    // The editor closes after processing has stopped and the last ticks have run, the same order
    // as in the CLAP test.
    session->close_editor();
}

} // namespace
} // namespace editor_host_test
