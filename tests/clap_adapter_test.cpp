// The CLAP adapter as a host meets it. The product library is loaded through
// its entry point; where a check needs to see inside the core, the same
// adapter is instantiated here around a core of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/plugin.h"
#include "editor/editor.h"
#include "failing_plugin.h"
#include "rejected_states.h"
#include "framework/clap/clap_entry.h"
#include "framework/clap/clap_plugin.h"
#include "tools/hosts/clap_host.h"

namespace {

using morvane_tool::ClapLibrary;
using morvane_tool::HostedPlugin;
using Adapter = qor::clap::PluginWithEditor<Morvane::Plugin>;

// The null entry ends the list, because CLAP feature arrays carry no count.
const char* kFeatures[] = {"instrument", "stereo", nullptr};
// Lives at namespace scope because its address is a template argument of the entries below, which
// needs an object with static storage.
constexpr clap_plugin_descriptor_t kTestDescriptor{{1, 1, 8}, "test.morvane3", "Morvane3", "", "", "", "", "", "", kFeatures};
using TestEntry = qor::clap::PluginEntry<Adapter, &kTestDescriptor>;

// A block of events a test hands to process or flush.
struct EventList {
    // Each event is kept as raw bytes so that events of different sizes share one array. Every
    // entry of headers points into storage, so neither may be changed without the other.
    std::vector<std::array<std::uint8_t, 64>> storage;
    std::vector<const clap_event_header_t*> headers;
    // ctx is this object's own address, so an EventList must stay where it was built: a copy would
    // still read the lists of the original. The lambdas capture nothing, which lets them convert
    // to the plain function pointers CLAP expects.
    clap_input_events_t in{this, [](const clap_input_events_t* l) {
                               return static_cast<std::uint32_t>(static_cast<EventList*>(l->ctx)->headers.size());
                           },
                           [](const clap_input_events_t* l, std::uint32_t i) {
                               auto* self = static_cast<EventList*>(l->ctx);
                               // An index past the end answers null instead of reading beyond the
                               // array.
                               return i < self->headers.size() ? self->headers[i] : nullptr;
                           }};
    // Copies an event of at most 64 bytes into a slot. Events are handed out in the order they
    // were added, so add them by rising time, as CLAP requires within a block.
    template <class E> void add(const E& e) {
        // Reserving first keeps the slots from moving when more are added, so the header pointers
        // taken earlier stay valid. This holds for up to 64 events in one list.
        storage.reserve(64);
        std::array<std::uint8_t, 64> raw{};
        std::memcpy(raw.data(), &e, sizeof e);
        storage.push_back(raw);
        headers.push_back(reinterpret_cast<const clap_event_header_t*>(storage.back().data()));
    }
    // Sends the three bytes unchecked on port 0, so a test can also pass bytes that form no valid
    // message.
    void midi(std::uint32_t time, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        clap_event_midi_t e{{sizeof e, time, 0, CLAP_EVENT_MIDI, 0}, 0, {s, d1, d2}};
        add(e);
    }
};

// Collects the parameter values the plug-in sends to the host. Values pile up over several blocks
// until a test clears them.
struct OutputList {
    std::vector<clap_event_param_value_t> values;
    clap_output_events_t out{this, [](const clap_output_events_t* l, const clap_event_header_t* e) {
                                 // Only parameter values are copied; other event types are
                                 // accepted and dropped. The copy is needed because the plug-in's
                                 // event need not outlive this call.
                                 if (e->type == CLAP_EVENT_PARAM_VALUE)
                                     static_cast<OutputList*>(l->ctx)->values.push_back(
                                         *reinterpret_cast<const clap_event_param_value_t*>(e));
                                 // True tells the plug-in that the event was taken.
                                 return true;
                             }};
};

// One stereo output buffer with the call that fills it. channels points into the two vectors and
// output points at channels, so the members must keep this order and a Block must not be copied.
struct Block {
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};

    // frames may be at most 256, the length of the vectors. With fewer, the samples behind the
    // rendered part keep their earlier content.
    clap_process_status run(const HostedPlugin& p, EventList& events, OutputList& out, std::uint32_t frames = 64) {
        // No transport and no audio input, one output port. The steady time is 0 in each block.
        const clap_process_t block{0, frames, nullptr, nullptr, &output, 0, 1, &events.in, &out.out};
        return p.process(block);
    }
};

// The adapter around a core this test can look into.
struct InProcess {
    HostedPlugin hosted{TestEntry::factory, "in-process"};
    // plugin_data is an untyped pointer, so it is cast first to the base adapter type it was
    // stored as and only then down to Adapter. Going straight to Adapter would be wrong if the
    // base did not sit at the same address.
    Adapter& adapter() { return *static_cast<Adapter*>(static_cast<qor::clap::Plugin<Morvane::Plugin>*>(hosted.plugin().plugin_data)); }
    Morvane::Plugin& core() { return adapter().core; }
};

// Looks a parameter up by its exact name. A missing name marks the test as failed but lets it run
// on with an invalid id, since a fatal assertion cannot be used in a function that returns a
// value.
clap_id id_of(const HostedPlugin& hosted, const char* name) {
    for (const clap_param_info_t& info : hosted.parameter_infos())
        if (std::strcmp(info.name, name) == 0) return info.id;
    ADD_FAILURE() << "no parameter " << name;
    return CLAP_INVALID_ID;
}

// A full-velocity note on port 0, channel 0; the note id -1 leaves it unspecified.
clap_event_note_t note_on(std::uint32_t time, std::int16_t key) {
    return {{sizeof(clap_event_note_t), time, 0, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 0, key, 1.0};
}

// The level and the pitch of a rendered stretch: its RMS and its number of
// rising zero crossings.
struct Measure {
    double rms = 0.0;
    int crossings = 0;
};
// Needs at least one sample: an empty stretch divides 0 by 0 and gives a NaN level. The crossing
// count grows with the length, so only stretches of equal length can be compared.
Measure measure(const std::vector<float>& x) {
    Measure m;
    for (std::size_t n = 0; n < x.size(); ++n) {
        m.rms += static_cast<double>(x[n]) * x[n];
        // Below zero, then zero or above: a sample of exactly 0 counts as the upper side, so one
        // rise is counted once even if it lands on 0. The first sample has no predecessor and is
        // skipped.
        if (n > 0 && x[n - 1] < 0.0f && x[n] >= 0.0f) ++m.crossings;
    }
    m.rms = std::sqrt(m.rms / static_cast<double>(x.size()));
    return m;
}

TEST(ClapLibrary, EntryFactoryAndExtensions) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    const clap_plugin_factory_t& f = library.factory();
    EXPECT_EQ(f.get_plugin_count(&f), 1u);
    // Index 7 lies past the single plug-in counted above, and the factory still answers with its
    // descriptor.
    const clap_plugin_descriptor_t* d = f.get_plugin_descriptor(&f, 7);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "Morvane3");
    EXPECT_STREQ(d->vendor, "Orlenwald Engineering");
    EXPECT_STREQ(d->version, "3.0.0alpha");
    EXPECT_STREQ(d->features[0], "instrument");
    EXPECT_STREQ(d->features[1], "stereo");
    EXPECT_EQ(d->features[2], nullptr);

    HostedPlugin hosted(library);
    const clap_plugin_t& p = hosted.plugin();
    EXPECT_NE(hosted.params(), nullptr);
    EXPECT_EQ(p.get_extension(&p, CLAP_EXT_PARAMS), hosted.params());
    EXPECT_EQ(p.get_extension(&p, "clap.params.draft"), nullptr);
    EXPECT_EQ(p.get_extension(&p, "clap.unknown"), nullptr);
    EXPECT_EQ(p.get_extension(&p, nullptr), nullptr);

    clap_audio_port_info_t port{};
    ASSERT_TRUE(hosted.audio_ports()->get(&p, 0, false, &port));
    // Bits 0, 1 and 3: the main port, 64-bit support, and one sample size required for all ports.
    EXPECT_EQ(port.flags, 0xBu);
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.name, "Main");
    // The plug-in has no audio input, and below, no second output.
    EXPECT_FALSE(hosted.audio_ports()->get(&p, 0, true, &port));
    EXPECT_FALSE(hosted.audio_ports()->get(&p, 1, false, &port));
    clap_note_port_info_t notes{};
    ASSERT_TRUE(hosted.note_ports()->get(&p, 0, true, &notes));
    // Bits 0 and 1, CLAP notes and plain MIDI; the preferred one is CLAP.
    EXPECT_EQ(notes.supported_dialects, 3u);
    EXPECT_EQ(notes.preferred_dialect, 1u);

    // All callbacks are null, so a wrong or null plug-in id has to be refused before the host is
    // called.
    const clap_host_t host{{1, 1, 8}, nullptr, "", "", "", "", nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(f.create_plugin(&f, &host, "com.other.plugin"), nullptr);
    EXPECT_EQ(f.create_plugin(&f, &host, nullptr), nullptr);
}

// Values cross this interface in the parameter's own unit, not in the one shown to the user. For
// the cutoff that is log2 of the frequency: 20 Hz is 4.3219 and 22000 Hz is 14.4252.
TEST(ClapLibrary, ParametersAsTheHostSeesThem) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    HostedPlugin hosted(library);
    const clap_plugin_t& p = hosted.plugin();
    const clap_plugin_params_t& params = *hosted.params();
    ASSERT_EQ(params.count(&p), 47u);

    clap_param_info_t info{};
    // get_info takes an index, while the other calls take an id: here index 6 carries id 46.
    ASSERT_TRUE(params.get_info(&p, 6, &info));
    EXPECT_EQ(info.id, 46u);
    EXPECT_STREQ(info.name, "Filter1 Cutoff");
    EXPECT_EQ(info.flags, static_cast<std::uint32_t>(CLAP_PARAM_IS_AUTOMATABLE));   // no modulation: see below
    EXPECT_NEAR(info.min_value, 4.32192802, 1e-6);
    EXPECT_NEAR(info.max_value, 14.4252157, 1e-6);
    EXPECT_NEAR(info.default_value, 14.4252157, 1e-6);   // the real default, not the minimum
    ASSERT_TRUE(params.get_info(&p, 17, &info));
    EXPECT_NEAR(info.default_value, -6.0, 1e-6);         // "Master Volume"
    // With 47 parameters, 46 is the last valid index.
    EXPECT_FALSE(params.get_info(&p, 47, &info));
    EXPECT_FALSE(params.get_info(&p, 0, nullptr));

    char text[64];
    ASSERT_TRUE(params.value_to_text(&p, 46, 14.4252157, text, sizeof text));
    EXPECT_STREQ(text, "22000.0 Hz");
    // The text needs 11 bytes with its terminator. A buffer that is too small is refused rather
    // than given a shortened text.
    EXPECT_FALSE(params.value_to_text(&p, 46, 14.4252157, text, 6));   // too small for the text
    EXPECT_FALSE(params.value_to_text(&p, 999, 0.0, text, sizeof text));
    double value = 0.0;
    // The leading space and the unit are accepted, and the result comes back as log2(440), about
    // 8.78. A unit without a number fails below.
    ASSERT_TRUE(params.text_to_value(&p, 46, " 440 Hz", &value));
    EXPECT_NEAR(value, std::log2(440.0), 1e-5);
    EXPECT_FALSE(params.text_to_value(&p, 46, "Hz", &value));
    EXPECT_FALSE(params.text_to_value(&p, 46, nullptr, &value));
    // 2 would be a valid index but is no parameter's id, so this shows that the lookup goes by id.
    EXPECT_FALSE(params.get_value(&p, 2, &value));
    ASSERT_TRUE(params.get_value(&p, 131, &value));
    EXPECT_FLOAT_EQ(value, -6.0f);
}

TEST(ClapLibrary, StateRoundTripsByteForByteAndBadStatesChangeNothing) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    HostedPlugin a(library);
    EventList events;
    // The four -1 fields are wildcards for note id, port, channel and key, which makes the change
    // apply to the whole plug-in.
    clap_event_param_value_t v{{sizeof v, 0, 0, CLAP_EVENT_PARAM_VALUE, 0}, 121, nullptr, -1, -1, -1, -1, 7.0};
    events.add(v);
    OutputList out;
    a.activate(48000, 256);
    Block block;
    // The event takes effect only when a block is processed, so this run has to come before the
    // save.
    block.run(a, events, out);
    const std::vector<std::uint8_t> saved = a.save_state();
    ASSERT_GT(saved.size(), 100u);
    EXPECT_EQ(std::memcmp(saved.data(), "\x62\x60\x43\x2A", 4), 0);

    HostedPlugin b(library);
    ASSERT_TRUE(b.load_state(saved));
    // Saving again and comparing bytes covers everything the state holds, without listing its
    // fields here.
    EXPECT_EQ(b.save_state(), saved);

    const auto rejected = morvane_test::rejected_states(saved);
    for (const auto& bytes : rejected) {
        EXPECT_FALSE(b.load_state(bytes));
        // Checked after every rejected input, so a load that fails halfway after changing some
        // values would show up at once.
        EXPECT_EQ(b.save_state(), saved);
    }
    EXPECT_FALSE(b.state()->load(&b.plugin(), nullptr));
    EXPECT_FALSE(b.state()->save(&b.plugin(), nullptr));
}

// A host offers modulation only where the sound follows value + offset: it
// does for "Master Volume" and "Tune"; "Filter1 Cutoff" and "Filter1 Q"
// follow their value only, and an offset sent to them changes nothing.
TEST(ClapLibrary, ModulationIsOfferedWhereTheSoundFollowsIt) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    struct Case {
        const char* name;
        bool modulatable;
        double offset;
        double level_ratio;   // against the same note without the offset
        double pitch_ratio;
    };
    // The ratios follow from the offsets: 10^(-6/20) is 0.5012, and 12 semitones double the pitch.
    // The cutoff counts in log2 units, so -5 would divide 22000 Hz by 32, giving 687.5 Hz.
    const Case kCases[] = {
        {"Master Volume", true, -6.0, 0.5012, 1.0},   // -6 dB
        {"Tune", true, 12.0, 1.0, 2.0},               // an octave up
        {"Filter1 Cutoff", false, -5.0, 1.0, 1.0},    // would close the filter to 690 Hz
        {"Filter1 Q", false, 100.0, 1.0, 1.0},
    };
    // A sustained note 57 (220 Hz) after its attack; left channel.
    auto render = [&](const char* modulated, double offset) {
        // A new instance for each render, so no offset or sounding voice carries over from the
        // case before.
        HostedPlugin hosted(library);
        hosted.activate(48000, 256);
        EventList events;
        events.add(note_on(0, 57));
        if (modulated) {
            const clap_event_param_mod_t mod{{sizeof mod, 0, 0, CLAP_EVENT_PARAM_MOD, 0}, id_of(hosted, modulated),
                                             nullptr, -1, -1, -1, -1, offset};
            events.add(mod);
        }
        Block block;
        OutputList out;
        EventList none;
        std::vector<float> left;
        for (int b = 0; b < 208; ++b) {
            // The note and the offset are sent in the first block only; the offset has to hold
            // through the remaining 207. Both operands are named objects, so the choice yields a
            // reference and no EventList is copied.
            block.run(hosted, b == 0 ? events : none, out, 256);
            // Drops the first 8 blocks, 2048 samples or about 43 ms. The 200 blocks kept hold
            // 51200 samples, some 1.07 s, in which 220 Hz rises through zero about 234 times.
            if (b >= 8) left.insert(left.end(), block.left.begin(), block.left.end());
        }
        return measure(left);
    };
    const Measure plain = render(nullptr, 0.0);
    // Both figures are divisors below: near silence or a handful of crossings would make the
    // ratios meaningless.
    ASSERT_GT(plain.rms, 0.01);
    ASSERT_GT(plain.crossings, 200);

    HostedPlugin probe(library);
    const std::vector<clap_param_info_t> infos = probe.parameter_infos();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto info = std::find_if(infos.begin(), infos.end(),
                                       [&](const clap_param_info_t& i) { return std::strcmp(i.name, c.name) == 0; });
        ASSERT_NE(info, infos.end());
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_MODULATABLE) != 0, c.modulatable);
        EXPECT_NE(info->flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        const Measure m = render(c.name, c.offset);
        // Tolerances scale with the expected ratio. For "Master Volume" 3% of 0.5012 accepts about
        // 0.486 to 0.516; for "Tune" 2% of 2.0 accepts 1.96 to 2.04. One crossing gained or lost
        // at the edge moves the pitch ratio by only about 0.4%.
        EXPECT_NEAR(m.rms / plain.rms, c.level_ratio, 0.03 * c.level_ratio);
        EXPECT_NEAR(static_cast<double>(m.crossings) / plain.crossings, c.pitch_ratio, 0.02 * c.pitch_ratio);
    }
}

// A host state load is no user gesture: the plug-in asks the host to read
// the values again instead of sending them back as live parameter events,
// which a host writing automation would record.
TEST(ClapLibrary, AStateLoadAsksForARescanInsteadOfRecordingAutomation) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    HostedPlugin source(library);
    const std::vector<std::uint8_t> saved = source.save_state();
    HostedPlugin hosted(library);
    hosted.activate(48000, 256);
    Block block;
    EventList none;
    OutputList out;
    // A block before the load shows that start-up and processing alone ask for no rescan, so the
    // request seen later belongs to the load.
    block.run(hosted, none, out);
    ASSERT_TRUE(hosted.rescans.empty());

    ASSERT_TRUE(hosted.load_state(saved));
    // Exactly one request, with the values flag alone: the list of parameters and their ranges
    // stay as the host knows them.
    EXPECT_EQ(hosted.rescans, std::vector<clap_param_rescan_flags>{CLAP_PARAM_RESCAN_VALUES});
    out.values.clear();
    // Two blocks, so that an event delivered one block late would be caught as well.
    block.run(hosted, none, out);
    block.run(hosted, none, out);
    EXPECT_TRUE(out.values.empty());
    EXPECT_FALSE(hosted.load_state({1, 2, 3}));   // nothing loaded, nothing to read again
    EXPECT_EQ(hosted.rescans.size(), 1u);
}

TEST(ClapLibrary, NullAndEmptyProcessCallsAreHarmless) {
    ClapLibrary library(MORVANE_PLUGIN_PATH);
    HostedPlugin hosted(library);
    hosted.activate(44100, 128);
    const clap_plugin_t& p = hosted.plugin();
    EXPECT_EQ(p.process(&p, nullptr), CLAP_PROCESS_ERROR);
    // A block with no buffers and no event lists is still a valid call and answers with continue,
    // unlike the null block above.
    const clap_process_t empty{0, 64, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
    EXPECT_EQ(p.process(&p, &empty), CLAP_PROCESS_CONTINUE);
    hosted.params()->flush(&p, nullptr, nullptr);
    EventList events;
    // A note-off with -1 for note id, port, channel and key addresses every note, so the key must
    // not be used as an index.
    clap_event_note_t wildcard{{sizeof wildcard, 0, 0, CLAP_EVENT_NOTE_OFF, 0}, -1, -1, -1, -1, 0.0};
    events.add(wildcard);
    // Event types have a meaning only within their space. This one has the type number of a
    // note-on but lies in space 7 and consists of a bare header, so reading it as a note would run
    // past its end.
    clap_event_header_t other_space{sizeof(clap_event_header_t), 0, 7, CLAP_EVENT_NOTE_ON, 0};
    events.add(other_space);
    // A system-exclusive start byte inside a short MIDI event, which is no channel message.
    events.midi(0, 0xF0, 0x7E, 0x7F);
    OutputList out;
    Block block;
    EXPECT_EQ(block.run(hosted, events, out), CLAP_PROCESS_CONTINUE);
}

// Feeds eleven events and reads the log of what the synth received. Controller 7 and the byte 0x7F
// leave no record, so nine remain, and from inputs[6] on the log index no longer matches the event
// time.
TEST(ClapAdapter, EventTranslation) {
    InProcess i;
    i.hosted.activate(48000, 256);
    EventList events;
    events.midi(0, 0x90, 60, 0);       // velocity 0: a note-off
    events.midi(1, 0x91, 61, 100);
    // The bend has 14 bits with the high seven in the second data byte: 64 * 128 + 0 = 8192, the
    // middle of 0 to 16383.
    events.midi(2, 0xE0, 0, 64);       // centre: exactly 0
    events.midi(3, 0xE0, 0, 0);        // bottom: -1
    events.midi(4, 0xB0, 64, 64);      // sustain down
    events.midi(5, 0xB0, 1, 127);      // mod wheel
    events.midi(6, 0xB0, 7, 100);      // other controllers are ignored
    events.midi(7, 0xD0, 127, 0);
    events.midi(8, 0x7F, 1, 1);        // not a status byte
    // Key 200 lies above the MIDI range on purpose.
    clap_event_note_t on{{sizeof on, 9, 0, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 0, 200, 0.5};
    events.add(on);
    clap_event_note_expression_t pressure{{sizeof pressure, 10, 0, CLAP_EVENT_NOTE_EXPRESSION, 0},
                                          CLAP_NOTE_EXPRESSION_PRESSURE, -1, 0, 0, 64, 1.0};
    events.add(pressure);
    OutputList out;
    Block block;
    EventList none;
    block.run(i.hosted, none, out, 32);   // applies what the set-up queued
    // Cleared after the empty block and before the real one; otherwise records from the set-up
    // would shift every index below.
    i.core().synth.clear_input_log();
    block.run(i.hosted, events, out, 32);

    using R = Morvane::Synth::InputRecord;
    const auto inputs = i.core().synth.recent_inputs();
    ASSERT_EQ(inputs.size(), 9u);
    EXPECT_EQ(inputs[0].kind, R::NoteOff);
    EXPECT_EQ(inputs[0].key, 60);
    EXPECT_EQ(inputs[1].kind, R::NoteOn);
    EXPECT_EQ(inputs[2].amount, 0.0f);
    EXPECT_EQ(inputs[3].amount, -1.0f);
    EXPECT_EQ(inputs[4].kind, R::Sustain);
    // A controller value of 64 is the lowest that counts as pedal down.
    EXPECT_EQ(inputs[4].value, 1);
    // The factor is 1/127 as a float, so a full wheel gives 1.
    EXPECT_FLOAT_EQ(inputs[5].amount, 127 * 0.007874016f);
    EXPECT_EQ(inputs[6].kind, R::ChannelPressure);
    EXPECT_EQ(inputs[7].key, 127);   // the key held to the MIDI range
    EXPECT_EQ(inputs[7].value, 64);  // 0.5 * 127 rounded
    EXPECT_EQ(inputs[8].kind, R::PolyPressure);
    EXPECT_EQ(inputs[8].value, 127);
}

TEST(ClapAdapter, AutomationAndModulationReachTheEngine) {
    InProcess i;
    i.hosted.activate(48000, 256);
    EventList events;
    // 99 is far above the range of this parameter, whose upper end is 24.
    clap_event_param_value_t value{{sizeof value, 0, 0, CLAP_EVENT_PARAM_VALUE, 0}, 121, nullptr, -1, -1, -1, -1, 99.0};
    events.add(value);
    clap_event_param_mod_t mod{{sizeof mod, 0, 0, CLAP_EVENT_PARAM_MOD, 0}, 47, nullptr, -1, -1, -1, -1, 0.5};
    events.add(mod);
    // An id that belongs to no parameter is skipped without disturbing the two events before it.
    clap_event_param_value_t unknown{{sizeof unknown, 0, 0, CLAP_EVENT_PARAM_VALUE, 0}, 9999, nullptr, -1, -1, -1, -1, 1.0};
    events.add(unknown);
    OutputList out;
    Block block;
    block.run(i.hosted, events, out);
    EXPECT_EQ(i.core().tune.get(), 24.0f);   // clamped to the range
    // The engine counts in octaves: 24 semitones / 12 = 2.
    EXPECT_FLOAT_EQ(i.core().synth.settings().tune, 2.0f);
    // The offset is stored with the parameter even though the engine setting checked next stays at
    // 0.
    EXPECT_EQ(i.core().filter1_q.get_mod(), 0.5f);
    EXPECT_EQ(i.core().synth.settings().filters[0].resonance, 0.0f);   // its rule ignores the offset
}

// Not-a-number and infinities from a host are ignored, as values and as
// modulation offsets, for a parameter of each class: a NaN "Master Volume"
// once made every output sample NaN and get_value answer NaN.
TEST(ClapAdapter, NonFiniteHostValuesAreIgnored) {
    InProcess i;
    i.hosted.activate(48000, 256);
    // Each name comes with a check of its class, so the test fails if a parameter changes class
    // and one of the four is no longer covered.
    const struct {
        const char* name;
        bool (*of_its_class)(const qor::Parameter&);
    } kParameters[] = {
        {"Master Volume", [](const qor::Parameter& p) { return dynamic_cast<const qor::ParameterLinear*>(&p) != nullptr; }},
        {"Filter1 Q", [](const qor::Parameter& p) { return dynamic_cast<const qor::ParameterPercent*>(&p) != nullptr; }},
        {"Filter1 Cutoff", [](const qor::Parameter& p) { return dynamic_cast<const qor::ParameterLog*>(&p) != nullptr; }},
        {"Glide", [](const qor::Parameter& p) { return dynamic_cast<const ParameterCubic*>(&p) != nullptr; }},
    };
    const double kNonFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
    for (const auto& [name, of_its_class] : kParameters) {
        const clap_id id = id_of(i.hosted, name);
        qor::Parameter* param = nullptr;
        for (qor::Parameter* p : i.core().parameters())
            if (p->id == id) param = p;
        ASSERT_NE(param, nullptr);
        EXPECT_TRUE(of_its_class(*param)) << name;
        for (double bad : kNonFinite) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(bad));
            // Read before the block: the value has to survive unchanged, not fall back to a
            // default or a range limit.
            const float value = param->get();
            EventList events;
            // A sounding note makes the finite-sample checks below cover a voice and not just
            // silence.
            events.add(note_on(0, 60));
            // By id (null cookie) and by the cookie get_info hands out.
            const clap_event_param_value_t v{{sizeof v, 0, 0, CLAP_EVENT_PARAM_VALUE, 0}, id, nullptr, -1, -1, -1, -1, bad};
            const clap_event_param_mod_t m{{sizeof m, 0, 0, CLAP_EVENT_PARAM_MOD, 0}, id, param, -1, -1, -1, -1, bad};
            events.add(v);
            events.add(m);
            Block block;
            OutputList out;
            // Renders the full 256 frames, so each sample checked below was written by this block.
            block.run(i.hosted, events, out, 256);
            EXPECT_EQ(param->get(), value);
            EXPECT_EQ(param->get_mod(), 0.0f);
            double seen = 0.0;
            ASSERT_TRUE(i.hosted.params()->get_value(&i.hosted.plugin(), id, &seen));
            // Exact equality is right here, since widening a float to double loses nothing.
            EXPECT_EQ(seen, value);
            EXPECT_TRUE(std::all_of(block.left.begin(), block.left.end(), [](float x) { return std::isfinite(x); }));
            EXPECT_TRUE(std::all_of(block.right.begin(), block.right.end(), [](float x) { return std::isfinite(x); }));
        }
    }
}

TEST(ClapAdapter, EditorEditsFlushWhileIdleAndComeBackAsEvents) {
    InProcess i;
    auto& core = i.core();
    EventList none;
    OutputList out;
    // The plug-in is not activated yet, so flush is the only way for values to reach the host.
    i.hosted.params()->flush(&i.hosted.plugin(), &none.in, &out.out);
    EXPECT_TRUE(out.values.empty());   // the settings pushed at start-up are no edits

    core.glide.set_display(250.0f);
    core.parameter_edited(core.glide);
    // With no processing under way, the edit has to ask the host for a flush or it would never be
    // collected.
    EXPECT_EQ(i.hosted.flush_requests, 1);
    i.hosted.params()->flush(&i.hosted.plugin(), &none.in, &out.out);
    ASSERT_EQ(out.values.size(), 1u);
    EXPECT_EQ(out.values[0].param_id, 120u);
    // Size of the full parameter-value event on a 64-bit platform, not of its 16-byte header.
    EXPECT_EQ(out.values[0].header.size, 56u);
    EXPECT_EQ(out.values[0].header.flags, static_cast<std::uint32_t>(CLAP_EVENT_IS_LIVE));
    EXPECT_EQ(out.values[0].cookie, nullptr);
    EXPECT_EQ(out.values[0].key, -1);
    // The host gets the stored value, not the displayed one: the display is its cube, so 250 is
    // sent as about 6.30.
    EXPECT_NEAR(out.values[0].value, std::cbrt(250.0), 1e-5);

    i.hosted.activate(48000, 256);   // processing from here on
    core.parameter_edited(core.glide);
    // Still the one request from before: while the plug-in processes, the next block picks the
    // edit up.
    EXPECT_EQ(i.hosted.flush_requests, 1);
    Block block;
    out.values.clear();
    // Held by the very thread that runs the block, so this returns only because processing tries
    // the lock and does not wait for it.
    core.param_lock().lock();        // the exchange fails: the last values are sent again
    block.run(i.hosted, none, out);
    core.param_lock().unlock();
    // This is the earlier value repeated; the new edit is still queued.
    EXPECT_EQ(out.values.size(), 1u);
    out.values.clear();
    block.run(i.hosted, none, out);  // the queued edit arrives
    EXPECT_EQ(out.values.size(), 1u);
    out.values.clear();
    block.run(i.hosted, none, out);  // nothing new
    EXPECT_TRUE(out.values.empty());

    // A state loaded before the next block replaces the edit: the host reads
    // the loaded values through its rescan, and no gesture is reported.
    const std::vector<std::uint8_t> saved = i.hosted.save_state();
    core.glide.set_display(500.0f);
    core.parameter_edited(core.glide);
    ASSERT_TRUE(i.hosted.load_state(saved));
    block.run(i.hosted, none, out);
    EXPECT_TRUE(out.values.empty());
}

TEST(ClapAdapter, SixtyFourBitBuffersRender) {
    InProcess i;
    i.hosted.activate(48000, 256);
    // Filled with 1.0 so that a zero afterwards proves the plug-in wrote to the buffer.
    std::vector<double> left(64, 1.0), right(64, 1.0);
    double* channels[2] = {left.data(), right.data()};
    // Only the 64-bit pointer is set. The constant mask starts at 1, so the 0 expected below shows
    // that the plug-in resets it.
    clap_audio_buffer_t output{nullptr, channels, 2, 0, 1};
    const auto before = i.core().synth.blocks_rendered();
    const clap_process_t block{0, 64, nullptr, nullptr, &output, 0, 1, nullptr, nullptr};
    EXPECT_EQ(i.hosted.process(block), CLAP_PROCESS_CONTINUE);
    // The core renders in pieces of 16 frames: 64 / 16 = 4.
    EXPECT_EQ(i.core().synth.blocks_rendered(), before + 4);
    EXPECT_EQ(left[63], 0.0);
    EXPECT_EQ(output.constant_mask, 0u);
}

TEST(ClapAdapter, TransportReachesTheCore) {
    InProcess i;
    i.hosted.activate(48000, 256);
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
              CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 140.0;
    // Song positions are fixed-point numbers. Multiplying before dividing keeps 3/2 exact, and the
    // long long constant leaves room for the product.
    t.song_pos_beats = 3LL * CLAP_BEATTIME_FACTOR / 2;
    t.song_pos_seconds = 2LL * CLAP_SECTIME_FACTOR;
    Block b;
    const clap_process_t block{0, 64, &t, nullptr, &b.output, 0, 1, nullptr, nullptr};
    i.hosted.process(block);
    const qor::TransportInfo info = i.adapter().transport();
    EXPECT_TRUE(info.playing && info.tempo_valid && info.beats_valid);
    EXPECT_EQ(info.tempo, 140.0f);
    EXPECT_EQ(info.position_beats, 1.5);
    // Derived from the position in seconds and the activated rate: 2 s * 48000 = 96000.
    EXPECT_EQ(info.position_samples, 96000u);
}

// A failure inside the plug-in (here every operation throws, as a failed
// allocation would) is answered the CLAP way and never reaches the host as
// an exception; the state lock is let go.
using FailingAdapter = qor::clap::Plugin<morvane_test::FailingPlugin>;
using FailingEntry = qor::clap::PluginEntry<FailingAdapter, &kTestDescriptor>;

TEST(ClapAdapter, NoExceptionCrossesIntoTheHost) {
    HostedPlugin hosted(FailingEntry::factory, "failing");
    const clap_plugin_t& p = hosted.plugin();
    morvane_test::FailingPlugin& core = static_cast<FailingAdapter*>(p.plugin_data)->core;
    // The state is saved and loaded once while the core still works, so that later refusals are
    // due to the failure and not to bad bytes.
    const std::vector<std::uint8_t> saved = hosted.save_state();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(hosted.load_state(saved));
    ASSERT_TRUE(p.activate(&p, 48000, 1, 256));
    ASSERT_TRUE(p.start_processing(&p));
    core.failing = true;

    EventList events;
    events.add(note_on(0, 60));
    OutputList out;
    Block block;
    EXPECT_EQ(block.run(hosted, events, out), CLAP_PROCESS_ERROR);
    EventList none;
    EXPECT_EQ(block.run(hosted, none, out), CLAP_PROCESS_ERROR);   // the render itself fails
    // flush has no return value, so coming back without an exception is all there is to check.
    hosted.params()->flush(&p, &events.in, &out.out);
    EXPECT_TRUE(hosted.save_state().empty());
    // The try succeeds only if the failed save released the lock. It has to be unlocked again
    // here, or the load below would find it taken.
    EXPECT_TRUE(core.lock.try_lock());
    core.lock.unlock();
    EXPECT_FALSE(hosted.load_state(saved));
    p.reset(&p);
    EXPECT_FALSE(p.start_processing(&p));
    EXPECT_FALSE(p.activate(&p, 48000, 1, 256));

    core.failing = false;   // the failure passes: everything works again
    // No new activate call comes first: the failed attempts above must not have undone the earlier
    // activation.
    EXPECT_EQ(block.run(hosted, events, out), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(hosted.load_state(saved));
}

} // namespace
