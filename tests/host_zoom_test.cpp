// The hosts' side of the editor's zoom, in both formats, around a plug-in
// whose editor keeps the zoom contract (zoom_probe_plugin.h): the host's
// factor and the size at it, the resize hints, the sizes a host proposes
// snapped to steps, sizes set on an open editor (its X11 window follows),
// and the user's pick going to the host, refused or accepted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <clap/ext/gui.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "framework/vst3/vst3_plugin.h"
#include "gui_x11_host.h"
#include "tools/hosts/clap_host.h"
#include "tools/hosts/vst3_plug_frame.h"
#include "zoom_probe_plugin.h"

namespace {

using namespace std::string_literals;
using qor::Scale;
using qor::Size;
using zoom_probe::Editor;

// CLAP reads the feature list up to a null pointer, so the nullptr has to stay last.
const char* kFeatures[] = {"instrument", nullptr};
// Constexpr with static storage, because its address is a template argument of PluginEntry below.
constexpr clap_plugin_descriptor_t kDescriptor{{1, 1, 8}, "test.zoom-probe", "Zoom probe", "", "", "", "", "", "", kFeatures};
using ClapAdapter = qor::clap::PluginWithEditor<zoom_probe::Core>;
using ClapEntry = qor::clap::PluginEntry<ClapAdapter, &kDescriptor>;
using Vst3Adapter = qor::vst3::PluginWithEditor<zoom_probe::Core>;

// The device sizes of the steps, as hosts see them.
constexpr Size k100{1046, 674}, k125{1308, 843}, k150{1569, 1011}, k175{1831, 1180}, k200{2092, 1348},
    k300{3138, 2022};

// Host factors and the zoom each gives; zero for a factor that is refused.
struct FactorCase {
    // Kept as double for CLAP's set_scale; the VST3 test narrows it to float, which leaves NaN and
    // infinity as they are.
    double factor;
    int percent;
};
// The rows run in order on one instance, so a refused factor has to leave the size of the row
// before it. A factor between steps takes the lower one (1.3 gives 125). 0.5 and 4.0 lie outside
// the steps but are accepted and end at 100 and 300, whereas 11.0, zero, negative and non-finite
// factors are refused.
const FactorCase kFactors[] = {{1.0, 100}, {1.25, 125}, {1.3, 125}, {1.5, 150}, {2.0, 200}, {3.0, 300}, {4.0, 300},
                               {0.5, 100}, {0.0, 0},    {-1.5, 0},  {11.0, 0},  {std::nan(""), 0},
                               {std::numeric_limits<double>::infinity(), 0}};

// Proposed sizes and the step each snaps to: the largest that fits, the
// smallest when none does.
struct SizeCase {
    // 64 bits wide so that one table can hold 0xFFFFFFFF, the largest value a CLAP host can pass.
    // The CLAP tests cast down to uint32; the VST3 tests skip that row.
    std::int64_t width, height;
    Size snapped;
};
// Both sides must fit. 1569 x 1010 is one pixel too low for 150 % (1569 x 1011) and so falls to
// 125 %, and 5000 x 1011 stays at 150 % because the height limits it. Sizes below 1046 x 674, zero
// included, give the smallest step.
const SizeCase kProposals[] = {
    {1046, 674, k100},  {1569, 1011, k150}, {1568, 1011, k125}, {1569, 1010, k125},  {5000, 1011, k150},
    {2092, 1347, k175}, {2100, 1400, k200}, {4000, 4000, k300}, {0xFFFFFFFFll, 0xFFFFFFFFll, k300},
    {1045, 674, k100},  {10, 10, k100},     {0, 0, k100},       {1, 0, k100},
};

// Names the row in a failure message, since the loops run the whole table inside one test.
std::string trace(const SizeCase& c) { return std::to_string(c.width) + " x " + std::to_string(c.height); }

// A fresh plug-in: nothing remembered from a user's pick.
class Fresh : public ::testing::Test {
protected:
    // The remembered zoom is static and outlives a plug-in instance. It is cleared before and
    // after, so that a pick made in one test can't decide the size in the next.
    void SetUp() override { Editor::remembered.reset(); }
    void TearDown() override { Editor::remembered.reset(); }
};

// Drives the adapter through the C function tables that a CLAP host uses. No display is opened
// here; the tests that need a window derive from this fixture.
class ClapZoom : public Fresh {
protected:
    // A new instance, whose host offers clap.gui or not.
    void renew(bool offer_gui = true, bool accept_resizes = false) {
        // The editor is closed while its plug-in still exists. The explicit reset then destroys
        // the old instance before the new one is built; assigning alone would build the new one
        // first and let both live for a moment.
        if (hosted_) hosted_->close_editor();
        hosted_.reset();
        hosted_ = std::make_unique<morvane_tool::HostedPlugin>(ClapEntry::factory, "zoom probe");
        // The host's answers are set before an editor is opened, so requests made from an open
        // editor already meet them.
        hosted_->offer_gui = offer_gui;
        hosted_->accept_resizes = accept_resizes;
        // Both pointers belong to the instance, so they have to be fetched again after each
        // renewal; copies taken earlier dangle.
        plugin = &hosted_->plugin();
        gui = hosted_->gui();
    }

    // Owns the instance; plugin and gui below merely point into it.
    std::unique_ptr<morvane_tool::HostedPlugin> hosted_;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;

    void SetUp() override {
        Fresh::SetUp();
        renew();
    }
    morvane_tool::HostedPlugin& hosted() { return *hosted_; }
    zoom_probe::Core& core() {
        // A void pointer must first go back to the base type that was stored in it. The second
        // cast then goes down to the adapter and can adjust the address if the base doesn't sit at
        // its start.
        return static_cast<ClapAdapter*>(static_cast<qor::clap::Plugin<zoom_probe::Core>*>(plugin->plugin_data))->core;
    }
    // Asks as a host would. A failed call is reported without ending the test, and the result is
    // then 0 x 0, which equals no step.
    Size size() {
        std::uint32_t w = 0, h = 0;
        EXPECT_TRUE(gui->get_size(plugin, &w, &h));
        return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    }
};

TEST_F(ClapZoom, TheHostsFactorGivesTheSizeAndTheUsersChoiceComesFirst) {
    ASSERT_NE(gui, nullptr);
    // The last argument asks for an embedded editor, not a floating one.
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(size(), k100) << "no source: 100 %";
    // Nothing has called set_scale yet, so the editor has been given no host factor.
    EXPECT_FALSE(Editor::last_host);
    for (const FactorCase& c : kFactors) {
        SCOPED_TRACE(c.factor);
        // Read before the call, because a refused factor is checked by the size staying as it was.
        const Size before = size();
        EXPECT_EQ(gui->set_scale(plugin, c.factor), c.percent != 0);
        EXPECT_EQ(size(), c.percent ? Editor::device_size_at(*Scale::exactly(c.percent)) : before);
    }
    ASSERT_TRUE(gui->set_scale(plugin, 1.5));
    EXPECT_EQ(Editor::last_host, Scale::exactly(150));
    // With 200 % remembered, a host factor of 1.25 is still accepted, but the size comes out as
    // 2092 x 1348 instead of 1308 x 843.
    Editor::remembered = Scale::exactly(200);
    ASSERT_TRUE(gui->set_scale(plugin, 1.25));
    EXPECT_EQ(size(), k200);
    std::uint32_t w = 0;
    EXPECT_FALSE(gui->get_size(plugin, &w, nullptr));
    // This test called create itself, so it also pairs it with destroy.
    gui->destroy(plugin);
}

// Hints and snapping are asked for without creating an editor first; both have to work from the
// zoom alone.
TEST_F(ClapZoom, ResizesInStepsKeepingTheAspectRatio) {
    EXPECT_TRUE(gui->can_resize(plugin));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally);
    EXPECT_TRUE(hints.can_resize_vertically);
    EXPECT_TRUE(hints.preserve_aspect_ratio);
    // The ratio is given as the device size at 100 %. The larger steps are rounded to whole
    // pixels, so their ratios differ slightly from it.
    EXPECT_EQ(hints.aspect_ratio_width, 1046u);
    EXPECT_EQ(hints.aspect_ratio_height, 674u);
    EXPECT_FALSE(gui->get_resize_hints(plugin, nullptr));
    for (const SizeCase& c : kProposals) {
        SCOPED_TRACE(trace(c));
        // 0xFFFFFFFF stays the largest uint32 here. Read as a signed 32-bit number it would be -1
        // and snap to 100 %, so the expected 300 % also guards the conversion.
        auto w = static_cast<std::uint32_t>(c.width), h = static_cast<std::uint32_t>(c.height);
        // Width and height are read as the proposal and overwritten with the snapped step, hence
        // fresh copies for each row.
        ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
        EXPECT_EQ(w, static_cast<std::uint32_t>(c.snapped.width));
        EXPECT_EQ(h, static_cast<std::uint32_t>(c.snapped.height));
        EXPECT_EQ(size(), k100) << "adjust_size changes nothing";
    }
    std::uint32_t w = 1569;
    EXPECT_FALSE(gui->adjust_size(plugin, &w, nullptr));
}

// On the test display: the editor's X11 window inside a parent of the host's.
class ClapZoomOnScreen : public ClapZoom {
protected:
    void SetUp() override {
        // The base comes first, so the instance exists even when the next line skips the test;
        // TearDown still runs after a skip.
        ClapZoom::SetUp();
        SKIP_WITHOUT_TEST_DISPLAY();
        // Anything in this process that opens the default display now reaches the test display.
        setenv("DISPLAY", gui_test::test_display_name(), 1);
        display = gui_test::open_test_display();
        ASSERT_NE(display, nullptr);
        // Larger than the biggest step, 3138 x 2022, so the editor fits inside the parent at 300
        // %.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 3200, 2100, 0, 0, 0x202020);
        XMapWindow(display, parent);
        // Waits until the server has handled the requests, so the parent exists before its id is
        // handed to a client on another connection.
        XSync(display, False);
    }
    void TearDown() override {
        // Null when the test was skipped or the display didn't open; there is then no window to
        // take down.
        if (display) {
            // The editor goes first: destroying the parent would destroy the editor's window along
            // with it, while the editor still used it.
            hosted().close_editor();
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        ClapZoom::TearDown();
    }
    ::Window editor_window() {
        XSync(display, False);
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        // Exactly one child is expected. A window left behind by an earlier editor would make the
        // count 2, and the caller gets 0 rather than a guess.
        if (XQueryTree(display, parent, &root, &up, &children, &count) && count == 1) found = children[0];
        if (children) XFree(children);
        return found;
    }
    Size window_size() {
        XWindowAttributes a{};
        const ::Window w = editor_window();
        // Without a single editor window there is nothing to measure, and the default Size is
        // returned.
        if (!w || !XGetWindowAttributes(display, w, &a)) return {};
        return {a.width, a.height};
    }
    Scale editor_zoom() { return core().editor ? core().editor->zoom() : Scale(); }
    // The host moves the level; the editor's pixels show it once it ticked.
    void expect_it_paints_the_hosts_change() {
        // Compares the first pixel of a small block inside the editor with the colour for the
        // level. The mask drops the top byte and compares just the three colour bytes.
        const auto shows = [&](double level) {
            const auto pixels = gui_test::server_pixels(display, editor_window(), 10, 10, 4, 4);
            const std::uint32_t colour = zoom_probe::colour_of(static_cast<float>(level));
            return !pixels.empty() && (pixels[0] & 0xFFFFFF) == (colour & 0xFFFFFF);
        };
        // Takes the end of the range farther from the current level, so the colour has to change
        // and an old picture can't pass.
        const double to = core().level.get() > 0.5f ? 0.0 : 1.0;
        // Sets parameter 3. The four -1 values are CLAP's wildcards for note, port, channel and
        // key, so the change addresses the parameter as a whole.
        clap_event_param_value_t event{{sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0}, 3, nullptr,
                                       -1, -1, -1, -1, to};
        const clap_event_header_t* header = &event.header;
        // A list of one event. Its ctx points to the local header pointer, which the getter reads
        // back, so event and header must live until flush returns.
        const clap_input_events_t in{&header, [](const clap_input_events_t*) { return std::uint32_t{1}; },
                                     [](const clap_input_events_t* l, std::uint32_t) {
                                         return *static_cast<const clap_event_header_t* const*>(l->ctx);
                                     }};
        // Accepts whatever the plug-in sends out and drops it.
        const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        hosted().params()->flush(plugin, &in, &out);
        // Runs the host's loop until the pixels match or the patience runs out; the editor gets
        // its ticks from here.
        EXPECT_TRUE(hosted().loop.run_until([&] { return shows(to); }, gui_test::kPatience))
            << "the host's change never reached the screen";
    }

    Display* display = nullptr;
    ::Window parent = 0;
};

TEST_F(ClapZoomOnScreen, SetSizeMovesTheOpenEditorToTheStepThatFits) {
    // A host that knows the size from a previous session sets it first.
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    // There is no window yet, so the size has to be kept and used when the editor opens below.
    EXPECT_TRUE(gui->set_size(plugin, 1569, 1011));
    hosted().open_editor(parent);
    EXPECT_EQ(editor_zoom(), Scale::exactly(150));
    EXPECT_EQ(window_size(), k150);
    for (const SizeCase& c : kProposals) {
        SCOPED_TRACE(trace(c));
        // set_size answers true for an exact step and false otherwise, yet moves the editor in
        // both cases: 1568 x 1011 returns false and leaves it at 1308 x 843.
        const bool exact = c.width == c.snapped.width && c.height == c.snapped.height;
        EXPECT_EQ(gui->set_size(plugin, static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height)), exact);
        EXPECT_EQ(Editor::device_size_at(editor_zoom()), c.snapped);
        EXPECT_EQ(size(), c.snapped);
        EXPECT_EQ(window_size(), c.snapped);
    }
    // Closed and opened again, the editor keeps the last size.
    ASSERT_TRUE(gui->set_size(plugin, 2092, 1348));
    hosted().close_editor();
    // The size is still answered while no editor is open.
    EXPECT_EQ(size(), k200);
    hosted().open_editor(parent);
    EXPECT_EQ(window_size(), k200);
    expect_it_paints_the_hosts_change();
}

// The user's pick, and a host's new factor while the editor is open, ask the
// host for the new size: without the host's clap.gui or refused, the editor
// keeps its size and keeps working; accepted, it takes the new zoom.
TEST_F(ClapZoomOnScreen, TheEditorTakesANewSizeOnlyWhenTheHostAgrees) {
    enum class Asks { pick, set_scale };
    struct Case {
        const char* name;
        Asks asks;
        bool offer_gui, accept;
    };
    // No row accepts without clap.gui, since a host without it can't be asked at all.
    const Case cases[] = {{"pick, no clap.gui", Asks::pick, false, false},
                          {"pick, refused", Asks::pick, true, false},
                          {"pick, accepted", Asks::pick, true, true},
                          {"set_scale, refused", Asks::set_scale, true, false},
                          {"set_scale, accepted", Asks::set_scale, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor::remembered.reset();
        // Closes the previous case's editor and starts a new instance, so the parent again has one
        // child and the list of requests starts empty.
        renew(c.offer_gui, c.accept);
        hosted().open_editor(parent);
        ASSERT_NE(core().editor, nullptr);
        ASSERT_EQ(window_size(), k100);
        if (c.asks == Asks::pick) core().editor->pick(*Scale::exactly(150));
        else EXPECT_TRUE(gui->set_scale(plugin, 1.5));
        // set_scale returns true even when the host refuses the resize; the refusal shows in the
        // size, not in the result.
        const std::size_t requests = c.offer_gui ? 1 : 0;
        ASSERT_EQ(hosted().resize_requests.size(), requests);
        if (requests) {
            EXPECT_EQ(hosted().resize_requests[0], std::make_pair(1569u, 1011u));
        }
        // Zoom, reported size and real window must agree. A refused pick of 150 % leaves all three
        // at 1046 x 674.
        const Size now = c.accept ? k150 : k100;
        EXPECT_EQ(Editor::device_size_at(editor_zoom()), now);
        EXPECT_EQ(size(), now);
        EXPECT_EQ(window_size(), now);
        expect_it_paints_the_hosts_change();
    }
}

// ---- VST3

// A view of an adapter, held as a host holds them.
class Vst3Zoom : public Fresh {
protected:
    void TearDown() override {
        // Either pointer may be null: a test without a view, or one that has already released the
        // plug-in itself.
        if (view) view->release();
        if (adapter) adapter->release();
        Fresh::TearDown();
    }
    // Stores the new view with the one reference TearDown gives back. A caller that replaces a
    // view has to release the old one first.
    Steinberg::IPlugView* make_view() {
        view = static_cast<Steinberg::Vst::IEditController*>(adapter)->createView("editor");
        return view;
    }
    // The pointer returned is borrowed: queryInterface added a reference that is given back at
    // once, so it is valid no longer than the view.
    Steinberg::IPlugViewContentScaleSupport* scaling() {
        void* found = nullptr;
        EXPECT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid, &found), Steinberg::kResultOk);
        auto* s = static_cast<Steinberg::IPlugViewContentScaleSupport*>(found);
        if (s) s->release();   // the view holds it
        return s;
    }
    Size size() {
        Steinberg::ViewRect r{};
        EXPECT_EQ(view->getSize(&r), Steinberg::kResultOk);
        return {r.right - r.left, r.bottom - r.top};
    }

    // Starts with the one reference held by the creator, which TearDown or the test itself
    // releases.
    Vst3Adapter* adapter = new Vst3Adapter();
    Steinberg::IPlugView* view = nullptr;
};

TEST_F(Vst3Zoom, TheHostsContentScaleGivesTheSizeAndTheUsersChoiceComesFirst) {
    ASSERT_NE(make_view(), nullptr);
    Steinberg::IPlugViewContentScaleSupport* scale = scaling();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(size(), k100);
    for (const FactorCase& c : kFactors) {
        SCOPED_TRACE(c.factor);
        const Size before = size();
        EXPECT_EQ(scale->setContentScaleFactor(static_cast<float>(c.factor)),
                  c.percent ? Steinberg::kResultTrue : Steinberg::kResultFalse);
        EXPECT_EQ(size(), c.percent ? Editor::device_size_at(*Scale::exactly(c.percent)) : before);
    }
    // The user's 125 % wins over the host's 2.0, although the call still answers kResultTrue.
    Editor::remembered = Scale::exactly(125);
    ASSERT_EQ(scale->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    EXPECT_EQ(size(), k125);
}

TEST_F(Vst3Zoom, SizeConstraintsSnapToTheStepThatFitsAndKeepThePlace) {
    ASSERT_NE(make_view(), nullptr);
    EXPECT_EQ(view->canResize(), Steinberg::kResultTrue);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), Steinberg::kInvalidArgument);
    for (const SizeCase& c : kProposals) {
        // A ViewRect holds int32 edges. 0xFFFFFFFF doesn't fit, and half the maximum leaves room
        // to add the origin without overflow.
        if (c.width > std::numeric_limits<Steinberg::int32>::max() / 2) continue;
        SCOPED_TRACE(trace(c));
        const auto w = static_cast<Steinberg::int32>(c.width), h = static_cast<Steinberg::int32>(c.height);
        // The origin isn't zero, so a check that moved the rectangle or took right and bottom for
        // its size would be caught.
        Steinberg::ViewRect r{30, 40, 30 + w, 40 + h};
        ASSERT_EQ(view->checkSizeConstraint(&r), Steinberg::kResultTrue);
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        EXPECT_EQ(r.right - r.left, c.snapped.width);
        EXPECT_EQ(r.bottom - r.top, c.snapped.height);
        EXPECT_EQ(size(), k100) << "checking changes nothing";
    }
    // Width and height are both -400. That counts as too small for any step, so the right edge
    // becomes 500 + 1046 = 1546.
    Steinberg::ViewRect backwards{500, 500, 100, 100};
    ASSERT_EQ(view->checkSizeConstraint(&backwards), Steinberg::kResultTrue);
    EXPECT_EQ(backwards.right, 500 + k100.width);
}

// A host that releases the plug-in before its view: the view keeps its zoom
// and answers without the plug-in.
TEST_F(Vst3Zoom, AViewOutlivingItsPlugInKeepsItsZoom) {
    ASSERT_NE(make_view(), nullptr);
    Steinberg::IPlugViewContentScaleSupport* scale = scaling();
    ASSERT_NE(scale, nullptr);
    adapter->release();
    // Cleared so that TearDown doesn't release the plug-in a second time.
    adapter = nullptr;
    EXPECT_EQ(size(), k100);
    // The count of choices is static, so it is compared with its value just before the call. The
    // factor is accepted, yet no choice is made and the size stays at 100 %.
    const int choices = Editor::choices;
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), Steinberg::kResultTrue);
    EXPECT_EQ(Editor::choices, choices) << "nothing to choose with";
    EXPECT_EQ(size(), k100);
    Steinberg::ViewRect r{0, 0, 1569, 1011};
    // A size from the host needs no choice by the plug-in, so the view can still snap to 150 % by
    // itself.
    EXPECT_EQ(view->onSize(&r), Steinberg::kResultOk);
    EXPECT_EQ(size(), k150);
}

class Vst3ZoomOnScreen : public Vst3Zoom {
protected:
    void SetUp() override {
        Vst3Zoom::SetUp();
        SKIP_WITHOUT_TEST_DISPLAY();
        setenv("DISPLAY", gui_test::test_display_name(), 1);
        display = gui_test::open_test_display();
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 3200, 2100, 0, 0, 0x202020);
        XMapWindow(display, parent);
        XSync(display, False);
        ASSERT_NE(make_view(), nullptr);
        // The frame is set before attaching, so the view has a host to ask and to tick it from the
        // start.
        view->setFrame(&frame);
    }
    void TearDown() override {
        if (display) {
            // The view lets go of its window before the parent is destroyed; the base class
            // releases the view afterwards.
            if (view) view->removed();
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        Vst3Zoom::TearDown();
    }
    void attach() {
        // The X11 window id itself travels in the pointer argument; it isn't the address of one. A
        // failed assertion here ends just this helper, not the calling test.
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
                  Steinberg::kResultOk);
    }
    Size window_size() {
        XSync(display, False);
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        XWindowAttributes a{};
        Size found{};
        // As in the CLAP fixture, a size is returned only when the parent has exactly one child.
        if (XQueryTree(display, parent, &root, &up, &children, &count) && count == 1 &&
            XGetWindowAttributes(display, children[0], &a))
            found = {a.width, a.height};
        if (children) XFree(children);
        return found;
    }
    ::Window editor_window() {
        XSync(display, False);
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display, parent, &root, &up, &children, &count) && count == 1) found = children[0];
        if (children) XFree(children);
        return found;
    }
    Scale editor_zoom() { return adapter->core.editor ? adapter->core.editor->zoom() : Scale(); }
    void expect_it_paints_the_hosts_change() {
        const auto shows = [&](float level) {
            const auto pixels = gui_test::server_pixels(display, editor_window(), 10, 10, 4, 4);
            return !pixels.empty() && (pixels[0] & 0xFFFFFF) == (zoom_probe::colour_of(level) & 0xFFFFFF);
        };
        // The plug-in instance is shared by all rounds of a test, so the level alternates between
        // 0 and 1 and each call forces a new colour.
        const float to = adapter->core.level.get() > 0.5f ? 0.0f : 1.0f;
        ASSERT_EQ(static_cast<Steinberg::Vst::IEditController*>(adapter)->setParamNormalized(3, to), Steinberg::kResultOk);
        EXPECT_TRUE(loop.run_until([&] { return shows(to); }, gui_test::kPatience))
            << "the host's change never reached the screen";
    }

    // Declared before the frame, which is built from it and so must be constructed later and
    // destroyed earlier.
    morvane_tool::HostLoop loop;
    morvane_tool::PlugFrame frame{loop};
    Display* display = nullptr;
    ::Window parent = 0;
};

TEST_F(Vst3ZoomOnScreen, OnSizeMovesTheAttachedEditorToTheStepThatFits) {
    Steinberg::ViewRect first{0, 0, 1569, 1011};
    // Sent before the view is attached; the size has to last until the window is made.
    ASSERT_EQ(view->onSize(&first), Steinberg::kResultOk);
    attach();
    EXPECT_EQ(editor_zoom(), Scale::exactly(150));
    EXPECT_EQ(window_size(), k150);
    for (const SizeCase& c : kProposals) {
        if (c.width > std::numeric_limits<Steinberg::int32>::max() / 2) continue;
        SCOPED_TRACE(trace(c));
        Steinberg::ViewRect r{5, 6, 5 + static_cast<Steinberg::int32>(c.width), 6 + static_cast<Steinberg::int32>(c.height)};
        // Unlike CLAP's set_size, onSize answers kResultOk for a size between steps too; the
        // snapping shows in the sizes below.
        ASSERT_EQ(view->onSize(&r), Steinberg::kResultOk);
        EXPECT_EQ(Editor::device_size_at(editor_zoom()), c.snapped);
        EXPECT_EQ(size(), c.snapped);
        EXPECT_EQ(window_size(), c.snapped);
    }
    expect_it_paints_the_hosts_change();
}

TEST_F(Vst3ZoomOnScreen, TheEditorTakesANewSizeOnlyThroughTheFramesResizeView) {
    enum class Asks { pick, content_scale };
    struct Case {
        const char* name;
        Asks asks;
        bool frame, accept;
    };
    const Case cases[] = {{"pick, no frame", Asks::pick, false, false},
                          {"pick, refused", Asks::pick, true, false},
                          {"pick, accepted", Asks::pick, true, true},
                          {"content scale, refused", Asks::content_scale, true, false},
                          {"content scale, accepted", Asks::content_scale, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor::remembered.reset();
        // A new view is made for each case while the plug-in stays the same. The new view has to
        // start at 100 % again, even after a case that ended at 150 %. In the first round this
        // drops the view from SetUp, which was not attached.
        view->removed();
        view->release();
        ASSERT_NE(make_view(), nullptr);
        view->setFrame(c.frame ? &frame : nullptr);
        frame.accept_resizes = c.accept;
        // The frame counts over the whole test, so each case looks at the difference.
        const int requests_before = frame.resize_requests;
        attach();
        ASSERT_EQ(window_size(), k100);
        if (c.asks == Asks::pick) adapter->core.editor->pick(*Scale::exactly(150));
        else EXPECT_EQ(scaling()->setContentScaleFactor(1.5f), Steinberg::kResultTrue);
        EXPECT_EQ(frame.resize_requests - requests_before, c.frame ? 1 : 0);
        if (c.frame) {
            EXPECT_EQ(frame.last_resize.right - frame.last_resize.left, k150.width);
        }
        const Size now = c.accept ? k150 : k100;
        EXPECT_EQ(Editor::device_size_at(editor_zoom()), now);
        EXPECT_EQ(size(), now);
        EXPECT_EQ(window_size(), now);
        if (c.frame) expect_it_paints_the_hosts_change();   // without a frame nothing ticks it
    }
}

} // namespace
