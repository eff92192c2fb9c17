// The audio path keeps from the heap while the editor is open: blocks
// rendered through the CLAP interface on an audio thread of their own, with
// host automation the editor is told of, while the host's main thread drives
// the editor and another thread moves the pointer over it through XTEST, or
// draws a wave whose new tables the audio thread takes as it plays.
// Replaces the global operator new, so it runs on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "allocation_counter.h"
#include "clap_event_lists.h"
#include "editor/editor.h"
#include "editor/layout_table.h"
#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "gui_x11_host.h"
#include "tools/hosts/clap_host.h"

namespace {

using Id = Morvane::ControlId;

using allocation_counter::allocations;
using allocation_counter::counting;
using allocation_counter::releases;

const char* kFeatures[] = {nullptr};
constexpr clap_plugin_descriptor_t kDescriptor{{1, 1, 8}, "test.morvane3", "Morvane3", "", "", "", "", "", "", kFeatures};
using Entry = qor::clap::PluginEntry<qor::clap::PluginWithEditor<Morvane::Plugin>, &kDescriptor>;

// A point of the editor's window: a control's place plus its containers' offsets.
XPoint in_window(Morvane::ControlId id, std::int32_t dx, std::int32_t dy) {
    const Morvane::layout::ControlPlace& place = *Morvane::layout::find_control(id);
    std::int32_t x = place.rect.left + dx, y = place.rect.top + dy;
    for (auto c = place.container; c != Morvane::layout::Container::Root;) {
        const Morvane::layout::ContainerPlace& parent = Morvane::layout::container_place(c);
        x += parent.rect.left;
        y += parent.rect.top;
        c = parent.parent;
    }
    return {static_cast<short>(x), static_cast<short>(y)};
}

// The user's hand, from a connection and a thread of its own, until told to
// stop: it moves the pointer in circles over the whole window, or opens the
// first wave slot's wave editor and paints steps into it with the pencil.
// A click waits until the editor has handled it.
class Hand {
public:
    enum class Gesture { Circles, DrawWave };

    Hand(::Window over, int width, int height, Gesture gesture)
        : thread_([=, this] { run(over, width, height, gesture); }) {}
    ~Hand() {
        stop_ = true;
        thread_.join();
    }
    int moves() const { return moves_; }

private:
    void run(::Window over, int width, int height, Gesture gesture) {
        Display* display = gui_test::open_test_display();
        if (!display) return;
        ::Window root = 0, parent = 0, *children = nullptr, editor = 0;
        unsigned count = 0;
        if (XQueryTree(display, over, &root, &parent, &children, &count) && count == 1) editor = children[0];
        if (children) XFree(children);
        auto move = [&](int x, int y) {
            int rx = 0, ry = 0;
            ::Window child = 0;
            XTranslateCoordinates(display, over, DefaultRootWindow(display), x, y, &rx, &ry, &child);
            XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
            XSync(display, False);
            ++moves_;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        auto button = [&](bool down) {
            XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
            // The host's main thread runs the editor meanwhile.
            if (editor) gui_test::editor_caught_up(display, editor, [] { poll(nullptr, 0, 5); });
        };
        auto click = [&](XPoint at) {
            move(at.x, at.y);
            button(true);
            button(false);
        };
        if (gesture == Gesture::Circles) {
            for (int i = 0; !stop_; ++i) {
                const double a = i * 0.05;
                move(static_cast<int>(width / 2 + std::cos(a) * width * 0.45),
                     static_cast<int>(height / 2 + std::sin(a * 1.3) * height * 0.45));
            }
        } else {
            click(in_window(Id::Osc1WaveADisplay, 60, 25));    // the wave display: the wave editor opens
            click(in_window(Id::WaveEditorDrawMode, 10, 10));   // the pencil
            const XPoint corner = in_window(Id::WaveEditorPoints, 0, 0);
            move(corner.x + 20, corner.y + 100);
            button(true);
            for (int i = 0; !stop_; ++i)   // steps up and down, left to right and back
                move(corner.x + 20 + (i * 7) % 590, corner.y + 30 + (i * 37) % 220);
            // The host's loop has stopped: nothing handles the release any more.
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
        }
        XCloseDisplay(display);
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> moves_{0};
    std::thread thread_;
};

class EditorAllocation : public ::testing::TestWithParam<Hand::Gesture> {};

TEST_P(EditorAllocation, ClapProcessNeverAllocatesWhileTheEditorIsInUse) {
    SKIP_WITHOUT_TEST_DISPLAY();
    setenv("DISPLAY", gui_test::test_display_name(), 1);
    Display* display = gui_test::open_test_display();
    ASSERT_NE(display, nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
        GTEST_SKIP() << "The test display has no XTEST extension";
    constexpr int kWidth = static_cast<int>(Morvane::Editor::kWidth), kHeight = static_cast<int>(Morvane::Editor::kHeight);
    const ::Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    morvane_tool::HostedPlugin hosted(Entry::factory, "allocation test");
    hosted.open_editor(parent);
    hosted.activate(48000, 512);
    const std::vector<std::uint8_t> sound_before = hosted.save_state();

    // The host's lists, built before the blocks: their storage is the host's.
    const clap_id automated[] = {Morvane::key::Tune, Morvane::key::Filter1Cutoff, Morvane::key::Filter1Q};
    std::vector<clap_event_param_value_t> values(std::size(automated));
    std::vector<clap_event_midi_t> midi(2);
    ClapEventLists events;
    std::vector<const clap_event_header_t*>& list = events.headers;
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};

    auto one_block = [&](int i) {
        list.clear();
        midi[0] = {{sizeof(clap_event_midi_t), 0, 0, CLAP_EVENT_MIDI, 0}, 0, {0x90, static_cast<std::uint8_t>(40 + i % 30), 100}};
        midi[1] = {{sizeof(clap_event_midi_t), 9, 0, CLAP_EVENT_MIDI, 0}, 0, {0x80, static_cast<std::uint8_t>(40 + (i + 15) % 30), 0}};
        for (auto& m : midi) list.push_back(&m.header);
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = {{sizeof(clap_event_param_value_t), 2, 0, CLAP_EVENT_PARAM_VALUE, 0}, automated[k], nullptr,
                         -1, -1, -1, -1, 0.0};
            list.push_back(&values[k].header);
        }
        values[0].value = i % 24;
        values[1].value = 8.0 + (i % 50) * 0.1;   // log2 of the cutoff in Hz
        values[2].value = (i % 10) * 0.05;
        const clap_process_t block{i * 512, static_cast<std::uint32_t>(1 + (i * 41) % 512), nullptr, nullptr,
                                   &output, 0, 1, &events.in, &events.out};
        counting = true;
        hosted.process(block);
        counting = false;
    };

    // The blocks run until the editor has been in use for a while, however
    // slowly this machine runs the hand and the editor.
    std::atomic<int> blocks{0};
    std::atomic<bool> enough{false};
    {
        Hand hand(parent, kWidth, kHeight, GetParam());
        std::thread audio([&] {
            for (int i = 0; i < 20; ++i) one_block(i);   // warm-up
            allocations = releases = 0;
            for (int i = 0; !enough; ++i) {
                one_block(i);
                blocks = i + 1;
                if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // The host's main thread meanwhile: the editor's timer and events.
        const bool used = hosted.loop.run_until(
            [&] {
                return blocks >= 3000 && hand.moves() > 10 && hosted.loop.timer_firings() > 10 &&
                       (GetParam() != Hand::Gesture::DrawWave || hosted.save_state() != sound_before);
            },
            std::chrono::seconds(120));
        enough = true;
        audio.join();
        EXPECT_TRUE(used) << "the blocks ended before the editor had been in use";
        EXPECT_GT(hand.moves(), 10) << "the pointer hardly moved while the blocks ran";
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
    EXPECT_GT(hosted.loop.timer_firings(), 10u) << "the editor was hardly driven while the blocks ran";
    if (GetParam() == Hand::Gesture::DrawWave) {
        EXPECT_NE(hosted.save_state(), sound_before) << "no wave was drawn while the blocks ran";
    }

    hosted.deactivate();
    hosted.close_editor();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Hands, EditorAllocation, ::testing::Values(Hand::Gesture::Circles, Hand::Gesture::DrawWave),
                         [](const auto& info) {
                             return std::string(info.param == Hand::Gesture::Circles ? "PointerCircling" : "DrawingAWave");
                         });

} // namespace
