// The VST3 adapter around a core that records what reaches it: events,
// parameter applications, transport and rendering, and what the adapter
// tells the host for the core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "failing_plugin.h"
#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_writer.h"
#include "framework/chunk/state_chunk.h"
#include "framework/params/parameter.h"
#include "framework/vst3/vst3_plugin.h"
#include "platform/exclusive_lock.h"
#include "tools/hosts/vst3_host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using morvane_tool::EventList;
using morvane_tool::ParameterChanges;

// The core type given to the adapter template, which calls these members by name without a base
// class, so their names and signatures must fit those calls. It stores what it is handed instead
// of making sound, and the tests read the stored lists and counters after each call.
struct RecordingCore {
    explicit RecordingCore(qor::IHost& h) : host(h) {}
    ~RecordingCore() { ++destroyed; }

    std::span<qor::Parameter* const> parameters() const { return params; }
    void push_all_settings() { ++settings_pushed; }
    // The adapter empties the list for each new block, so after a run the tests see that block's
    // events and none from earlier ones.
    void clear_events() { events.clear(); }
    void push_event(const qor::Event& e) { events.push_back(e); }
    void apply(std::uint32_t key) { applied.push_back(key); }
    // Kept apart from the applied list, so a test can tell a change made through the controller
    // from one delivered with a block.
    void queue_key(std::uint32_t key) { queued.push_back(key); }
    // Counts in the same counter as process(), because a block takes pending changes either while
    // rendering or, with nothing to render, through this call.
    void apply_pending() { ++pending_taken; }
    const std::vector<std::uint32_t>& edited_keys() const { return edited; }
    void set_sample_rate(double r) { rate = r; }
    void reset() { ++resets; }
    void collect_state(qor::StateMap&, bool) {}
    void apply_state(const qor::StateMap&, bool) {}
    platform::ExclusiveLock& command_lock() { return lock; }

    template <class T>
    void process(std::span<const qor::AudioBus<T>>, std::span<qor::AudioBus<T>> outputs, std::uint32_t frames) {
        ++pending_taken;
        // Asked for during the block, as a real core would, so the adapter must have the block's
        // transport ready before it calls process().
        transport = host.transport();
        frames_rendered += frames;
        wide = sizeof(T) == 8;
        // The constant is not zero, so a buffer zeroed by the adapter can be told from one that
        // was rendered.
        for (std::uint32_t i = 0; i < frames; ++i) outputs[0].channels[0][i] = outputs[0].channels[1][i] = T(0.25);
        // The samples still hold 0.25 when silence is reported; a test that then reads 0 has seen
        // the adapter's own zeroing.
        outputs[0].silent = report_silence;
    }

    qor::IHost& host;
    // Normalised values map linearly onto the range: 0.75 gives -24 + 0.75 * 48 = 12 dB.
    qor::ParameterLinear gain{5, "Gain", "dB", -24, 24, -6};
    // Here 0.25 gives -100 + 0.25 * 200 = -50 percent.
    qor::ParameterLinear pan{9, "Pan", "%", -100, 100, 0};
    // Id 9 comes before id 5, so code that took a position in the list for an id, or expected
    // sorted ids, would fail.
    std::array<qor::Parameter*, 2> params{&pan, &gain};
    platform::ExclusiveLock lock;

    std::vector<qor::Event> events;
    std::vector<std::uint32_t> applied, queued, edited;
    int settings_pushed = 0, pending_taken = 0, resets = 0;
    double rate = 0.0;
    qor::TransportInfo transport{};
    std::uint32_t frames_rendered = 0;
    bool wide = false;
    bool report_silence = false;
    // Outlives each core, so a test can see a destruction after the object is gone. It grows over
    // the whole program; compare it with a value taken beforehand.
    static inline int destroyed = 0;
};

using Adapter = qor::vst3::PluginWithEditor<RecordingCore>;

// One adapter, held as a host holds it, with a stereo block to render into.
struct Fixture {
    // A new adapter starts with one reference, which the destructor below gives back. The core
    // reference points into the adapter and is valid just as long.
    Adapter* plugin = new Adapter();
    RecordingCore& core = plugin->core;
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};
    EventList events;
    ParameterChanges changes;
    ProcessData data;

    // Points the process data at this object's own members, so a Fixture must not be copied or
    // moved. Parameter changes stay in their list from run to run until a test clears them, which
    // is how a second run delivers the same value again.
    Fixture() {
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        data.inputParameterChanges = &changes;
    }
    ~Fixture() { plugin->release(); }
    // The adapter has several interfaces; the cast calls process() through the one a host would
    // use.
    tresult run() { return static_cast<IAudioProcessor*>(plugin)->process(data); }
};

// A host object that counts its references, so holding and releasing show.
template <class I> class Counted : public I {
public:
    // Answers for its own interface and FUnknown alone. A question about any other interface, such
    // as an extension of it, gets a null pointer and kNoInterface.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, I::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            // A successful query hands out a reference that the caller has to release, so a
            // forgotten release shows in refs.
            addRef();
            *obj = static_cast<I*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    // Counts down without deleting, because the tests keep these objects on the stack.
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    // The first reference is the test's own: 2 means the adapter holds the object once, and 1
    // means it has let go.
    int refs = 1;
};

// The other end of a connection. It remembers who disconnected from it, so a test can see that the
// adapter took its leave with its own connection point.
struct Peer : Counted<IConnectionPoint> {
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override {
        disconnected_from = other;
        return kResultOk;
    }
    tresult PLUGIN_API notify(IMessage*) override { return kResultOk; }
    IConnectionPoint* disconnected_from = nullptr;
};

// Adds nothing to the counting, since the context test looks at the references alone.
struct Context : Counted<FUnknown> {};

// Accepts each call and records none. As its query denies IComponentHandler2, the adapter finds no
// way to pass on a dirty mark.
struct HandlerWithoutDirty : Counted<IComponentHandler> {
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

// A message with an id and no attributes. The id is kept as a pointer, so the string must outlive
// the message; the tests pass literals.
struct Message : morvane_tool::HostObject<IMessage> {
    explicit Message(const char* id) : id_(id) {}
    FIDString PLUGIN_API getMessageID() override { return id_; }
    void PLUGIN_API setMessageID(FIDString) override {}
    IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }
    const char* id_;
};

TEST(Vst3Adapter, CreationIdentityAndLifetime) {
    // Cores of earlier tests have already been counted, so the check at the end compares with this
    // number.
    const int destroyed = RecordingCore::destroyed;
    auto* plugin = new Adapter();
    EXPECT_EQ(plugin->getRefCount(), 1);
    EXPECT_EQ(plugin->core.settings_pushed, 1);   // every setting reaches the engine once
    EXPECT_STREQ(plugin->isA(), "Plugin");
    EXPECT_TRUE(plugin->isTypeOf("FObject", true));
    // With false the question is about the class itself and not its bases, so the base name no
    // longer matches.
    EXPECT_FALSE(plugin->isTypeOf("FObject", false));
    void* component = nullptr;
    ASSERT_EQ(plugin->queryInterface(IComponent::iid, &component), kResultOk);
    EXPECT_EQ(plugin->getRefCount(), 2);
    // Gives back the reference the query added, from 2 to 1; the release after it is then the last
    // one and destroys the core.
    static_cast<IComponent*>(component)->release();
    plugin->release();
    EXPECT_EQ(RecordingCore::destroyed, destroyed + 1);
}

TEST(Vst3Adapter, EventsAndControllerQueuesBecomeCoreEvents) {
    using qor::EventType;
    Fixture f;
    f.events.note_on(3, 0, 60, 0.5f);
    f.events.note_on(4, 0, 200, 1.0f);    // held to the MIDI range
    f.events.note_on(5, 0, -1, 1.0f);     // names no key
    f.events.note_off(-2, 0, 61);         // a negative offset is the block's start
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.sampleOffset = 6;
    // The fields are channel, pitch, pressure and note id.
    pressure.polyPressure = {0, 62, 1.0f, -1};
    f.events.addEvent(pressure);
    Event data{};
    data.type = Event::kDataEvent;
    f.events.addEvent(data);
    // Only the last point of a queue counts.
    f.changes.add(qor::vst3::kPitchWheelId, 1, 0.0);
    f.changes.add(qor::vst3::kPitchWheelId, 2, 0.25);
    // The wheel's range 0 to 1 becomes -1 to 1, so the last point gives 2 * 0.5 - 1 = 0 at offset
    // 7.
    f.changes.add(qor::vst3::kPitchWheelId, 7, 0.5);
    f.changes.add(qor::vst3::kModWheelId, 8, 0.75);
    // A value above the range is held to 1.
    f.changes.add(qor::vst3::kChannelPressureId, 9, 2.0);
    f.changes.add(1234, 0, 0.5);          // no such parameter
    ASSERT_EQ(f.run(), kResultOk);

    const auto& e = f.core.events;
    // Three controller values and four note events: the note without a key and the data event are
    // dropped.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].type, EventType::PitchBend);
    // Controllers stand before the notes although their offsets are later: the bend at 7 precedes
    // the note at 3. The list is not sorted by time over the two groups.
    EXPECT_EQ(e[0].time, 7u);
    EXPECT_EQ(e[0].payload.value, 0.0f);
    EXPECT_EQ(e[1].type, EventType::ModWheel);
    EXPECT_EQ(e[1].payload.value, 0.75f);
    EXPECT_EQ(e[2].type, EventType::ChannelPressure);
    EXPECT_EQ(e[2].payload.value, 1.0f);
    EXPECT_EQ(e[3].type, EventType::NoteOn);
    EXPECT_EQ(e[3].time, 3u);
    EXPECT_EQ(e[3].payload.bytes[0], 60);
    EXPECT_EQ(e[3].payload.bytes[1], 64);   // 0.5 * 127 rounded
    EXPECT_EQ(e[4].payload.bytes[0], 127);
    EXPECT_EQ(e[4].payload.bytes[1], 127);
    EXPECT_EQ(e[5].type, EventType::NoteOff);
    EXPECT_EQ(e[5].time, 0u);
    EXPECT_EQ(e[6].type, EventType::PolyPressure);
    EXPECT_EQ(e[6].payload.bytes[0], 62);
    EXPECT_EQ(e[6].payload.bytes[1], 127);
    // Controller ids and the unknown id are no parameters of the core, so nothing may be applied.
    EXPECT_TRUE(f.core.applied.empty());
}

TEST(Vst3Adapter, AutomationAppliesTheLastPointOnceWhenTheValueChanges) {
    Fixture f;
    f.changes.add(5, 0, 0.0);
    f.changes.add(5, 10, 1.0);
    f.changes.add(5, 20, 0.75);
    f.changes.add(9, 0, std::nan(""));    // ignored
    f.run();
    EXPECT_EQ(f.core.gain.get(), 12.0f);
    EXPECT_EQ(f.core.pan.get(), 0.0f);
    EXPECT_EQ(f.core.applied, std::vector<std::uint32_t>{5});
    f.run();                              // the same value again: nothing to apply
    EXPECT_EQ(f.core.applied.size(), 1u);

    // From the controller: queued for the audio thread, only when it changes.
    IEditController* controller = f.plugin;
    EXPECT_EQ(controller->setParamNormalized(9, 0.25), kResultOk);
    EXPECT_EQ(f.core.pan.get(), -50.0f);
    // The repeated value is still answered with success, but it queues nothing more.
    EXPECT_EQ(controller->setParamNormalized(9, 0.25), kResultOk);
    EXPECT_EQ(f.core.queued, std::vector<std::uint32_t>{9});
    EXPECT_EQ(f.core.applied.size(), 1u);   // nothing applied on the calling thread
}

TEST(Vst3Adapter, TransportAndRendering) {
    Fixture f;
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    context.tempo = 132.5;
    context.projectTimeMusic = 6.25;
    context.projectTimeSamples = 0x100000005LL;   // the low 32 bits are kept
    f.data.processContext = &context;
    f.run();
    const qor::TransportInfo& t = f.core.transport;
    EXPECT_TRUE(t.playing && t.tempo_valid && t.beats_valid);
    EXPECT_EQ(t.tempo, 132.5f);
    EXPECT_EQ(t.position_beats, 6.25);
    EXPECT_EQ(t.position_samples, 5u);
    EXPECT_EQ(f.left[63], 0.25f);
    EXPECT_EQ(f.bus.silenceFlags, 0u);

    // The tempo stays valid while the other two flags are gone, so each flag must be taken from
    // its own bit.
    context.state = ProcessContext::kTempoValid;   // stopped, no musical time
    f.run();
    EXPECT_FALSE(f.core.transport.playing || f.core.transport.beats_valid);
    f.data.processContext = nullptr;
    f.run();
    // Without a context nothing may be carried over from the block before, whose tempo was valid.
    EXPECT_FALSE(f.core.transport.tempo_valid);

    // A block the core reports silent is zeroed and flagged.
    f.core.report_silence = true;
    f.run();
    EXPECT_EQ(f.left[0], 0.0f);
    EXPECT_EQ(f.right[63], 0.0f);
    // One bit for each channel: 1 for the left and 2 for the right.
    EXPECT_EQ(f.bus.silenceFlags, 3u);

    // No output bus: nothing renders, but editor changes are still taken.
    const auto rendered = f.core.frames_rendered;
    const int taken = f.core.pending_taken;
    // The counter still rises by one, now through apply_pending(), while the number of rendered
    // frames stands still. The note added below must not reach the core either.
    f.data.numOutputs = 0;
    f.events.note_on(0, 0, 60, 1.0f);
    f.run();
    EXPECT_EQ(f.core.frames_rendered, rendered);
    EXPECT_EQ(f.core.pending_taken, taken + 1);
    EXPECT_TRUE(f.core.events.empty());

    // 64-bit buffers take the double-precision road.
    std::vector<double> l(64), r(64);
    double* wide[2] = {l.data(), r.data()};
    f.data.numOutputs = 1;
    f.data.symbolicSampleSize = kSample64;
    // The 32-bit and 64-bit pointers share their storage in this structure, so this replaces the
    // float buffers; a later 32-bit run would have to set them again.
    f.bus.channelBuffers64 = wide;
    f.core.report_silence = false;
    f.run();
    EXPECT_TRUE(f.core.wide);
    EXPECT_EQ(l[10], 0.25);
}

TEST(Vst3Adapter, SetupAndActivationReachTheCore) {
    Fixture f;
    IAudioProcessor* processor = f.plugin;
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.9};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(f.core.rate, 44100.0);   // truncated
    IComponent* component = f.plugin;
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(component->setActive(false), kResultOk);
    // Switching on and off again resets the core once, not twice.
    EXPECT_EQ(f.core.resets, 1);
}

TEST(Vst3Adapter, HostOperationsReachTheComponentHandler) {
    Fixture f;
    morvane_tool::ComponentHandler handler;
    IEditController* controller = f.plugin;
    qor::IHost& host = *f.plugin;
    host.parameter_edited(f.core.gain);   // no handler yet: nothing happens
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // Setting the handler that is already held must be harmless; the three edits counted below
    // show that it is not told twice.
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);

    // In normalised terms this is (12 + 24) / 48 = 0.75, the value the handler must be given.
    f.core.gain.set(12.0f);
    host.parameter_edited(f.core.gain);
    using E = morvane_tool::ComponentHandler::Edit;
    // One edit is a begin, a perform and an end, in this order, so the host can record it as a
    // single gesture.
    ASSERT_EQ(handler.edits.size(), 3u);
    EXPECT_EQ(handler.edits[0].kind, E::Begin);
    EXPECT_EQ(handler.edits[1].kind, E::Perform);
    EXPECT_EQ(handler.edits[1].id, 5u);
    EXPECT_EQ(handler.edits[1].value, 0.75);
    EXPECT_EQ(handler.edits[2].kind, E::End);

    // Values changed by a load: the host reads them again, recording no edits.
    host.values_changed();
    EXPECT_EQ(handler.restarts, std::vector<int32>{kParamValuesChanged});
    EXPECT_EQ(handler.edits.size(), 3u);
    EXPECT_EQ(static_cast<IAudioProcessor*>(f.plugin)->getLatencySamples(), 0u);
    host.mark_dirty();
    EXPECT_EQ(handler.dirty_marks, 1);

    // A handler without IComponentHandler2 is held, the old one let go.
    HandlerWithoutDirty plain;
    ASSERT_EQ(controller->setComponentHandler(&plain), kResultOk);
    // The test's own reference and the adapter's.
    EXPECT_EQ(plain.refs, 2);
    host.mark_dirty();
    // The mark went to the new handler, which cannot take it; a count of 2 would mean that the old
    // one is still in use.
    EXPECT_EQ(handler.dirty_marks, 1);
    // The handlers are declared after the fixture and so destroyed before it. Letting go here
    // keeps the adapter from releasing an object that no longer exists.
    ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(plain.refs, 1);
}

TEST(Vst3Adapter, InitialiseConnectAndTerminate) {
    Fixture f;
    IComponent* component = f.plugin;
    IConnectionPoint* point = f.plugin;
    Context context;
    Peer peer, other;
    ASSERT_EQ(component->initialize(&context), kResultOk);
    // A second start is refused and takes no further reference to the context, as the count of 2
    // shows.
    EXPECT_EQ(component->initialize(&context), kResultFalse);
    EXPECT_EQ(context.refs, 2);

    EXPECT_EQ(point->connect(nullptr), kInvalidArgument);
    ASSERT_EQ(point->connect(&peer), kResultOk);
    // One connection at a time, and it can be undone only with the peer that made it; neither
    // refused call touches the first peer.
    EXPECT_EQ(point->connect(&other), kResultFalse);
    EXPECT_EQ(point->disconnect(&other), kResultFalse);
    EXPECT_EQ(peer.refs, 2);
    EXPECT_EQ(point->notify(nullptr), kInvalidArgument);
    Message text("TextMessage"), unknown("Other");
    // The known id is accepted although the message has no attributes to read.
    EXPECT_EQ(point->notify(&text), kResultOk);
    EXPECT_EQ(point->notify(&unknown), kResultFalse);

    // Ending the component also ends the connection: the peer is told, and both it and the context
    // are released.
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(context.refs, 1);
    EXPECT_EQ(peer.refs, 1);
    EXPECT_EQ(peer.disconnected_from, point);
    EXPECT_EQ(component->initialize(&context), kResultOk);   // a terminated component starts again
    // The context dies before the fixture does, so the adapter must give it back here.
    component->terminate();
}

// A controller value a host sets from its main thread reaches the engine as
// an event at the start of the next block that renders, before the block's
// own changes, and the value reads back at once; a value delivered with a
// block reads back too.
TEST(Vst3Adapter, ControllerValuesSetByTheHostBecomeEventsOfTheNextBlock) {
    using qor::EventType;
    Fixture f;
    IEditController* controller = f.plugin;
    // The wheel rests in the middle of its normalised range, which is a bend of 0.
    EXPECT_EQ(controller->getParamNormalized(qor::vst3::kPitchWheelId), 0.5);
    ASSERT_EQ(controller->setParamNormalized(qor::vst3::kPitchWheelId, 0.25), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(qor::vst3::kChannelPressureId, 0.5), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(qor::vst3::kPitchWheelId), 0.25);
    EXPECT_TRUE(f.core.queued.empty());   // no parameter of the core

    f.data.numOutputs = 0;   // a block that renders nothing keeps them
    f.run();
    f.data.numOutputs = 1;
    f.changes.add(qor::vst3::kPitchWheelId, 0, 1.0);   // the block's own value comes after
    f.changes.add(qor::vst3::kModWheelId, 5, 0.75);
    ASSERT_EQ(f.run(), kResultOk);
    const auto& e = f.core.events;
    // The two values set from the controller come first, then the two of the block. The two pitch
    // bends are not merged into one.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].type, EventType::PitchBend);
    EXPECT_EQ(e[0].time, 0u);
    // The value set by the host, as a bend: 2 * 0.25 - 1 = -0.5.
    EXPECT_EQ(e[0].payload.value, -0.5f);
    EXPECT_EQ(e[1].type, EventType::ChannelPressure);
    EXPECT_EQ(e[1].payload.value, 0.5f);
    EXPECT_EQ(e[2].type, EventType::PitchBend);
    EXPECT_EQ(e[2].payload.value, 1.0f);
    EXPECT_EQ(e[3].type, EventType::ModWheel);
    // The block's value came last, so it is the one read back, not the 0.25 set earlier.
    EXPECT_EQ(controller->getParamNormalized(qor::vst3::kPitchWheelId), 1.0);
    EXPECT_EQ(controller->getParamNormalized(qor::vst3::kModWheelId), 0.75);

    // The list would otherwise deliver its two values again and hide whether the stored ones were
    // sent twice.
    f.changes.clear();
    f.run();   // taken once
    EXPECT_TRUE(f.core.events.empty());
}

using Values = decltype(qor::StateMap::values);

// A chunk of the controller state's type: its objects, each a version and
// values by parameter id.
std::vector<std::uint8_t> controller_chunk(const std::vector<std::pair<std::int32_t, Values>>& objects) {
    // Writes whatever it is given, with no check of versions, ids or ranges, so the same helper
    // makes the good chunks and the ones that must be refused.
    std::vector<std::uint8_t> bytes;
    qor::VectorOutputStream out(bytes);
    qor::chunk::ChunkWriter writer(out, qor::chunk::kVst3ControllerChunkType);
    for (const auto& [version, values] : objects) {
        qor::StateMap object;
        object.version = version;
        object.values = values;
        writer.write_object(object);
    }
    writer.finish();
    return bytes;
}

// The edit controller's own state brings the controller parameters back as
// values the host set: they read back at once, the host is told to read
// them again, and they reach the engine at the start of the next block, as
// again after every load of a sound (which resets the engine). Anything but
// a controller state is refused and changes nothing.
TEST(Vst3Adapter, TheControllerStateRestoresTheControllerParametersAndRefusesAnythingElse) {
    using qor::EventType;
    using namespace qor::vst3;
    Fixture f;
    IEditController* controller = f.plugin;
    morvane_tool::ComponentHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // Also the order in which the restored values are expected as events: bend, modulation wheel,
    // pressure.
    const ParamID kIds[] = {kPitchWheelId, kModWheelId, kChannelPressureId};
    // Sets the three values and runs a block at once, so their events are delivered and cannot be
    // mistaken for those of a later load.
    auto set = [&](std::array<double, 3> values) {
        for (int i = 0; i < 3; ++i) ASSERT_EQ(controller->setParamNormalized(kIds[i], values[i]), kResultOk);
        f.run();
    };
    // Compares exactly although the state stores floats: 0.25, 0.5, 0.75 and 1 have no rounding in
    // either type.
    auto expect_values = [&](std::array<double, 3> values) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(controller->getParamNormalized(kIds[i]), values[i]) << kIds[i];
    };
    set({0.25, 0.75, 1.0});
    morvane_tool::MemoryStream saved;
    ASSERT_EQ(controller->getState(&saved), kResultOk);
    const std::vector<std::uint8_t> good = saved.bytes();
    // Kept forever: hosts store these bytes in their projects.
    ASSERT_EQ(good, controller_chunk({{1, {{kPitchWheelId, 0.25f}, {kModWheelId, 0.75f}, {kChannelPressureId, 1.0f}}}}));
    set({0.5, 0.0, 0.0});

    // These differ from the values in force at this point, so a refused load that still changed
    // one would show.
    const Values three{{kPitchWheelId, 0.25f}, {kModWheelId, 0.75f}, {kChannelPressureId, 1.0f}};
    std::vector<std::uint8_t> sound;
    qor::VectorOutputStream sound_out(sound);
    // Holds the same ids and valid values, but in a sound's chunk, so its kind is the reason left
    // to refuse it.
    qor::chunk::write_state_chunk(sound_out, qor::StateMap{7, "INIT", three, {}});
    auto with = [&](ParamID id, float value) {
        Values v = three;
        v[id] = value;
        return controller_chunk({{1, v}});
    };
    Values two = three;
    two.erase(kModWheelId);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> refused = {
        {"a sound's state", sound},
        {"another version", controller_chunk({{2, three}})},
        {"a value missing", controller_chunk({{1, two}})},
        {"a value above 1", with(kModWheelId, 1.5f)},
        {"a value below 0", with(kPitchWheelId, -0.25f)},
        {"not a number", with(kChannelPressureId, std::numeric_limits<float>::quiet_NaN())},
        {"two objects", controller_chunk({{1, three}, {1, three}})},
    };
    // Adds each shorter copy, from no bytes to one less than the whole, so a cut at any place must
    // be noticed before a value is taken over.
    for (std::size_t n = 0; n < good.size(); ++n)
        refused.emplace_back("cut to " + std::to_string(n) + " bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + n));
    // Emptied so that a restart seen below can come only from a load.
    handler.restarts.clear();
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        morvane_tool::MemoryStream in(bytes);
        EXPECT_EQ(controller->setState(&in), kResultFalse);
        expect_values({0.5, 0.0, 0.0});
        EXPECT_TRUE(handler.restarts.empty());
        // A refused state must not leave values waiting either; the next block would bring them
        // out as events.
        f.run();
        EXPECT_TRUE(f.core.events.empty());
    }
    EXPECT_EQ(controller->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(controller->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(controller->setComponentState(nullptr), kInvalidArgument);

    // An id a later version may add is passed over.
    Values four = three;
    // One known id more than the three required, so the chunk differs from the good one by that
    // value alone.
    four[kChannelPressureId + 1] = 0.5f;
    for (const auto& bytes : {good, controller_chunk({{1, four}})}) {
        set({0.5, 0.0, 0.0});
        handler.restarts.clear();
        morvane_tool::MemoryStream in(bytes);
        ASSERT_EQ(controller->setState(&in), kResultOk);
        expect_values({0.25, 0.75, 1.0});
        // One request for all three values together, not one for each.
        EXPECT_EQ(handler.restarts, std::vector<int32>{kParamValuesChanged});
        f.run();
        const auto& e = f.core.events;
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[0].type, EventType::PitchBend);
        EXPECT_EQ(e[0].payload.value, -0.5f);
        EXPECT_EQ(e[1].type, EventType::ModWheel);
        EXPECT_EQ(e[1].payload.value, 0.75f);
        EXPECT_EQ(e[2].type, EventType::ChannelPressure);
        EXPECT_EQ(e[2].payload.value, 1.0f);
        for (const qor::Event& event : e) EXPECT_EQ(event.time, 0u);
    }

    // A sound's state leaves them as they are and sends them to the engine again.
    morvane_tool::MemoryStream component_state;
    // The recording core puts nothing of its own into the state, so this load is about what the
    // adapter does with the controller values.
    ASSERT_EQ(static_cast<IComponent*>(f.plugin)->getState(&component_state), kResultOk);
    morvane_tool::MemoryStream in(component_state.bytes());
    ASSERT_EQ(static_cast<IComponent*>(f.plugin)->setState(&in), kResultOk);
    expect_values({0.25, 0.75, 1.0});
    f.run();
    // The host has set nothing since the last block, so these three events come from the load
    // itself.
    ASSERT_EQ(f.core.events.size(), 3u);
    EXPECT_EQ(f.core.events[0].payload.value, -0.5f);
    // The handler is destroyed before the fixture, so the adapter has to let go of it first.
    ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
}

// A failure inside the plug-in (every operation throws, as a failed
// allocation would) is answered the VST3 way and never reaches the host as
// an exception; the state lock is let go.
TEST(Vst3Adapter, NoExceptionCrossesIntoTheHost) {
    // Set up by hand because the fixture is bound to the recording core; the matching release
    // stands at the end.
    auto* plugin = new qor::vst3::PluginWithEditor<morvane_test::FailingPlugin>();
    morvane_test::FailingPlugin& core = plugin->core;
    IComponent* component = plugin;
    IAudioProcessor* processor = plugin;
    IEditController* controller = plugin;
    morvane_tool::MemoryStream saved;
    // Saved while the core still works, so the load that fails later does so because of the core
    // and not because of its bytes.
    ASSERT_EQ(component->getState(&saved), kResultOk);
    core.failing = true;

    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessData data;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &bus;
    EXPECT_EQ(processor->process(data), kInternalError);
    ParameterChanges changes;
    changes.add(5, 0, 1.0);   // applied at once: throws
    data.inputParameterChanges = &changes;
    // Without an output bus rendering is not reached, so the failure must be caught on the way
    // that takes the changes.
    data.numOutputs = 0;
    EXPECT_EQ(processor->process(data), kInternalError);
    EXPECT_EQ(controller->setParamNormalized(5, 0.25), kInternalError);

    morvane_tool::MemoryStream out;
    EXPECT_EQ(component->getState(&out), kResultFalse);
    // A lock left held by the failed save would make this fail. It is given back at once, because
    // the load below needs it.
    EXPECT_TRUE(core.lock.try_lock());
    core.lock.unlock();
    morvane_tool::MemoryStream in(saved.bytes());
    // The state calls answer a failure with kResultFalse, the others here with kInternalError.
    EXPECT_EQ(component->setState(&in), kResultFalse);
    EXPECT_EQ(component->setActive(true), kInternalError);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    EXPECT_EQ(processor->setupProcessing(setup), kInternalError);

    // The same adapter must work again after the failures. The parameter change is still attached,
    // so this block also applies what threw before.
    core.failing = false;
    data.numOutputs = 1;
    EXPECT_EQ(processor->process(data), kResultOk);
    plugin->release();
}

} // namespace
