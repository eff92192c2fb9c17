// Events due at the same time reach the engine in the order the host sent
// them, through either adapter: a note released and struck again at one
// time must sound, not be cut the moment it starts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "framework/vst3/vst3_plugin.h"
#include "tools/hosts/clap_host.h"
#include "tools/hosts/vst3_host.h"

namespace {

using Record = Morvane::Synth::InputRecord;

// One event before it is put into either adapter's form. The time is a frame offset into the
// 64-frame block both adapters are run with, so it must stay between 0 and 63.
struct Note {
    bool on;
    std::uint8_t key;
    std::uint32_t time;
};

struct Case {
    const char* name;
    std::vector<Note> notes;   // in the host's order, sorted by time
};

// The third case turns the usual pair round: an adapter that put releases before strikes would
// pass the second case but fail this one. The fourth puts an event at 3 before six events at 9, so
// keeping only the first time right is not enough.
const Case kCases[] = {
    {"a chord note struck again", {{true, 48, 0}, {false, 60, 10}, {true, 60, 10}, {false, 64, 10}, {true, 64, 10}}},
    {"struck again at the block start", {{false, 60, 0}, {true, 60, 0}}},
    {"struck and released at once", {{true, 62, 7}, {false, 62, 7}}},
    {"after an event due later in the same engine block",
     {{true, 50, 3}, {false, 50, 9}, {true, 50, 9}, {false, 52, 9}, {true, 52, 9}, {false, 55, 9}, {true, 55, 9}}},
    {"at the last frame", {{false, 40, 63}, {true, 40, 63}, {true, 41, 63}, {false, 41, 63}}},
};

// Compares kind and key one by one with what the engine logged for the last block. Times are not
// compared, so a mistake in timing alone does not show here.
void expect_host_order(const char* adapter, const Morvane::Synth& synth, const Case& c) {
    SCOPED_TRACE(adapter);
    const auto inputs = synth.recent_inputs();
    // An assertion, not an expectation: it leaves the function when the counts differ, so the loop
    // never indexes past the end of the case's notes.
    ASSERT_EQ(inputs.size(), c.notes.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inputs[i].kind, c.notes[i].on ? Record::NoteOn : Record::NoteOff);
        EXPECT_EQ(inputs[i].key, c.notes[i].key);
    }
}

const char* kFeatures[] = {nullptr};
// Its address is a template argument of the entry type below, which is why it lives at namespace
// scope and not inside the test.
constexpr clap_plugin_descriptor_t kDescriptor{{1, 1, 8}, "test.morvane3", "Morvane3", "", "", "", "", "", "", kFeatures};
using ClapAdapter = qor::clap::PluginWithEditor<Morvane::Plugin>;
using ClapEntry = qor::clap::PluginEntry<ClapAdapter, &kDescriptor>;

TEST(ClapAndVst3Adapters, EventsDueAtOneTimeKeepTheHostsOrder) {
    morvane_tool::HostedPlugin clap(ClapEntry::factory, "clap");
    clap.activate(48000, 64);
    // A static_cast cannot go straight from a void pointer to the derived adapter without assuming
    // both share one address, so it first names the base type and then steps down.
    Morvane::Plugin& clap_core = static_cast<ClapAdapter*>(static_cast<qor::clap::Plugin<Morvane::Plugin>*>(clap.plugin().plugin_data))->core;

    auto* vst3 = new qor::vst3::PluginWithEditor<Morvane::Plugin>();
    Steinberg::Vst::IAudioProcessor* processor = vst3;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 64, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), Steinberg::kResultOk);

    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};

    // The callbacks are plain C function pointers and cannot capture, so the vector travels
    // through ctx. It is complete before the block starts, since the engine side is handed
    // pointers to its elements.
    auto clap_block = [&](const std::vector<Note>& host_order) {
        std::vector<clap_event_note_t> notes;
        for (const Note& n : host_order)
            notes.push_back({{sizeof(clap_event_note_t), n.time, 0,
                              static_cast<std::uint16_t>(n.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0},
                             -1, 0, 0, n.key, 1.0});
        const clap_input_events_t in{&notes, [](const clap_input_events_t* l) {
                                         return static_cast<std::uint32_t>(static_cast<std::vector<clap_event_note_t>*>(l->ctx)->size());
                                     },
                                     [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
                                         return &(*static_cast<std::vector<clap_event_note_t>*>(l->ctx))[i].header;
                                     }};
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        const clap_process_t block{0, 64, nullptr, nullptr, &output, 0, 1, &in, nullptr};
        // Cleared just before the block, so the log holds this block's notes alone and its size
        // can be compared with the case.
        clap_core.synth.clear_input_log();
        EXPECT_EQ(clap.process(block), CLAP_PROCESS_CONTINUE);
    };
    auto vst3_block = [&](const std::vector<Note>& host_order) {
        morvane_tool::EventList events;
        for (const Note& n : host_order) {
            if (n.on) events.note_on(static_cast<Steinberg::int32>(n.time), 0, n.key, 1.0f);
            else events.note_off(static_cast<Steinberg::int32>(n.time), 0, n.key);
        }
        Steinberg::Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        Steinberg::Vst::ProcessData data;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 64;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        vst3->core.synth.clear_input_log();
        EXPECT_EQ(processor->process(data), Steinberg::kResultOk);
    };
    clap_block({});   // applies what the set-up queued
    vst3_block({});

    // All cases run on the same two plug-ins, so notes left held by one case are still held in the
    // next. Only the log starts empty each time.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        clap_block(c.notes);
        expect_host_order("CLAP", clap_core.synth, c);
        vst3_block(c.notes);
        expect_host_order("VST3", vst3->core.synth, c);
    }
    vst3->release();
}

} // namespace
