// The VST3 bundle as a host meets it: loaded with dlopen, reached through
// GetPluginFactory, driven through its interfaces only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <limits>
#include <random>
#include <unistd.h>

#include "rejected_states.h"
#include "framework/vst3/vst3_text.h"
#include "tools/hosts/vst3_host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using morvane_tool::EventList;
using morvane_tool::MemoryStream;
using morvane_tool::ParameterChanges;
using morvane_tool::Vst3Instance;
using morvane_tool::Vst3Module;

// Projects store this id: it must never change.
constexpr TUID kMorvaneClassId = {0x4D, 0x6F, 0x72, 0x76, 0x61, 0x6E, 0x65, 0x33,
                                  0x4F, 0x72, 0x6C, 0x65, 0x6E, 0x77, 0x61, 0x6C};

// The limit of 128 is the length of the SDK's String128, the type behind parameter titles, units,
// bus names and value strings.
std::string text(const char16* s) { return qor::vst3::narrow(s, 128); }

// Looks the parameter up by its displayed title, so renaming a parameter breaks the tests that use
// it. The first match wins. A missing title records a failure without stopping the test, which
// then goes on with id 0.
ParamID id_of(const Vst3Instance& instance, const std::string& title) {
    for (const ParameterInfo& info : instance.parameter_infos())
        if (text(info.title) == title) return info.id;
    ADD_FAILURE() << "no parameter " << title;
    return 0;
}

// Renders `blocks` blocks of 256 frames at 48 kHz, the first of which
// carries `events` and `changes`; returns the left channel from the ninth
// block on. The instance must be active.
std::vector<float> render_blocks(const Vst3Instance& instance, EventList& events, ParameterChanges& changes,
                                 int blocks) {
    // One pair of buffers serves every block and is overwritten each time, so whatever is to be
    // kept must be copied out before the next process call.
    std::vector<float> left(256), right(256), kept;
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    // Later blocks get these empty lists. Sending the caller's lists again would restart the note
    // and repeat the parameter changes in each block.
    EventList none;
    ParameterChanges no_changes;
    for (int b = 0; b < blocks; ++b) {
        ProcessData data;
        data.symbolicSampleSize = kSample32;
        data.numSamples = 256;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = b == 0 ? &events : &none;
        data.inputParameterChanges = b == 0 ? &changes : &no_changes;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(instance.process(data), kResultOk);
        // The first eight blocks are 8 * 256 = 2048 frames, about 43 ms, and are dropped. With 208
        // blocks, 200 are kept: 51200 samples or about 1.07 s. With eight blocks or fewer the
        // result is empty, though the blocks are still processed.
        if (b >= 8) kept.insert(kept.end(), left.begin(), left.end());
    }
    return kept;
}

// Plays note 57 (220 Hz) from the first frame; returns the left channel
// after the note's attack.
std::vector<float> render_note(const Vst3Instance& instance, ParameterChanges& changes, int blocks = 208) {
    // No note-off follows, so the note is still held when the rendering ends. A second call on the
    // same instance starts another note on top of whatever is still sounding.
    EventList events;
    events.note_on(0, 0, 57, 1.0f);
    return render_blocks(instance, events, changes, blocks);
}

// `blocks` blocks without events or changes.
void render_silence(const Vst3Instance& instance, int blocks) {
    // Used for its effect on the instance alone: the samples are thrown away, and with eight
    // blocks or fewer none are collected at all.
    EventList no_events;
    ParameterChanges none;
    render_blocks(instance, no_events, none, blocks);
}

// Rising zero crossings: a measure of pitch.
int crossings(const std::vector<float>& x) {
    // A crossing needs a sample strictly below zero followed by one at or above it, so a run of
    // zeros after a negative sample counts once. Silence and an empty vector both give 0.
    int n = 0;
    for (std::size_t i = 1; i < x.size(); ++i) n += x[i - 1] < 0.0f && x[i] >= 0.0f;
    return n;
}

// A successful queryInterface adds a reference, so the caller owns one and must release it. A
// refused interface comes back as a null pointer.
template <class I> I* query(FUnknown& from) {
    void* p = nullptr;
    return from.queryInterface(I::iid, &p) == kResultOk ? static_cast<I*>(p) : nullptr;
}

// A host stream that accepts or delivers only a limited number of bytes and
// records the size of every write.
class LimitedStream final : public morvane_tool::HostObject<IBStream> {
public:
    // The limit is a single allowance of bytes for the whole life of the stream. Reads and writes
    // both draw on it, and the bytes themselves live in the inner memory stream.
    LimitedStream(std::vector<std::uint8_t> bytes, std::size_t limit) : inner_(std::move(bytes)), limit_(limit) {}
    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override {
        return pass(count, done, [&](int32 n, int32* d) { return inner_.read(buffer, n, d); });
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override {
        // Records the size the plug-in asked for, before the limit cuts it down, and does so for
        // refused writes too. The state test reads from this how the plug-in splits its output.
        writes.push_back(count);
        return pass(count, done, [&](int32 n, int32* d) { return inner_.write(buffer, n, d); });
    }
    // Seeking moves the inner position only. It gives back none of the allowance, so rereading the
    // same bytes uses it up again.
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override { return inner_.seek(pos, mode, result); }
    tresult PLUGIN_API tell(int64* pos) override { return inner_.tell(pos); }

    std::vector<int32> writes;

private:
    // Shared by read and write, which hand in the inner call as f. With a limit of 10, a first
    // transfer of 4 passes whole, a following one of 20 is cut to 6, and the next returns
    // kResultFalse.
    template <class F> tresult pass(int32 count, int32* done, F f) {
        // Cleared before the early return, so that a refused call reports zero bytes and not
        // whatever the caller had left in the variable.
        if (done) *done = 0;
        if (used_ >= limit_) return kResultFalse;
        const auto n = static_cast<int32>(std::min<std::size_t>(static_cast<std::size_t>(count), limit_ - used_));
        // The caller may pass a null done, yet the count is needed to charge the allowance, so it
        // is collected in a local first.
        int32 d = 0;
        const tresult r = f(n, &d);
        used_ += static_cast<std::size_t>(d);
        if (done) *done = d;
        // A shortened transfer returns the inner stream's own result. The caller can see the
        // shortfall only by comparing done with the count it asked for.
        return r;
    }
    MemoryStream inner_;
    std::size_t limit_;
    std::size_t used_ = 0;
};

TEST(Vst3Library, FactoryAndClassInformation) {
    Vst3Module module(MORVANE_VST3_PATH);
    IPluginFactory& f = module.factory();

    // The process-wide factory: a second call hands out the same object.
    void* handle = dlopen(morvane_tool::vst3_library_path(MORVANE_VST3_PATH).c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only when the library is already in the process. A non-null
    // handle therefore shows that this is the copy the module object loaded, and not a second one.
    ASSERT_NE(handle, nullptr);
    const auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    ASSERT_NE(get_factory, nullptr);
    IPluginFactory* again = get_factory();
    EXPECT_EQ(again, &f);
    // GetPluginFactory hands out a counted reference on each call. This gives back the one just
    // received and leaves the module's own in place.
    again->release();
    EXPECT_NE(dlsym(handle, "ModuleEntry"), nullptr);
    EXPECT_NE(dlsym(handle, "ModuleExit"), nullptr);
    EXPECT_NE(dlsym(handle, "clap_entry"), nullptr);   // one library serves both standards
    // Balances the dlopen above, which raised the library's load count even though it loaded
    // nothing.
    dlclose(handle);

    PFactoryInfo info{};
    ASSERT_EQ(f.getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Orlenwald Engineering");
    EXPECT_EQ(info.flags, 16);
    ASSERT_EQ(f.countClasses(), 1);

    IPluginFactory3* f3 = query<IPluginFactory3>(f);
    ASSERT_NE(f3, nullptr);
    PClassInfo2 c{};
    ASSERT_EQ(f3->getClassInfo2(0, &c), kResultOk);
    // Compares the sixteen raw bytes, so a change in byte order fails here even if both sides were
    // to print alike.
    EXPECT_EQ(std::memcmp(c.cid, kMorvaneClassId, sizeof(TUID)), 0);
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.name, "Morvane3");
    EXPECT_EQ(c.classFlags, 0u);
    EXPECT_STREQ(c.subCategories, "Instrument|Synth");
    EXPECT_STREQ(c.vendor, "");
    EXPECT_STREQ(c.version, "3.0.0alpha");
    EXPECT_STREQ(c.sdkVersion, "VST 3.7.9");
    PClassInfoW w{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(text(w.name), "Morvane3");
    EXPECT_EQ(text(w.sdkVersion), "VST 3.7.9");

    // One class makes 0 the only valid index, so 1 is the first one past the end. The next line
    // tries the other side with -1.
    EXPECT_EQ(f3->getClassInfo2(1, &c), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfoUnicode(-1, &w), kInvalidArgument);
    EXPECT_EQ(f.getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->setHostContext(nullptr), kNotImplemented);

    // Starts as a non-null value on purpose: the null check after the first refused call then
    // shows that createInstance clears the result itself.
    void* obj = reinterpret_cast<void*>(1);
    TUID other{};
    EXPECT_EQ(f.createInstance(other, IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f.createInstance(c.cid, IPluginFactory::iid, &obj), kNoInterface);   // not an interface it has
    EXPECT_EQ(obj, nullptr);
    // A null class id or a null result pointer is a malformed call and gives kInvalidArgument,
    // whereas an unknown class or interface gives kNoInterface.
    EXPECT_EQ(f.createInstance(nullptr, IComponent::iid, &obj), kInvalidArgument);
    EXPECT_EQ(f.createInstance(c.cid, IComponent::iid, nullptr), kInvalidArgument);
    f3->release();
}

// Starts from the component, crosses to the controller and queries the rest from there. Each
// successful query holds a reference that the loop at the end gives back.
TEST(Vst3Library, OneObjectReachesEveryInterface) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    IComponent& component = instance.component();
    IEditController* controller = query<IEditController>(component);
    ASSERT_NE(controller, nullptr);
    // Every interface is reachable from every other, and all are one object.
    IConnectionPoint* connection = query<IConnectionPoint>(*controller);
    IEditController2* controller2 = query<IEditController2>(*controller);
    IProcessContextRequirements* requirements = query<IProcessContextRequirements>(*controller);
    IPluginBase* base = query<IPluginBase>(*controller);
    IComponent* back = query<IComponent>(*controller);
    // By the rules of the SDK's object model, asking any interface of an object for FUnknown must
    // give the same pointer. Equal values of a and b therefore prove that component and controller
    // are one object.
    FUnknown* a = query<FUnknown>(component);
    FUnknown* b = query<FUnknown>(*controller);
    for (FUnknown* p : std::initializer_list<FUnknown*>{connection, controller2, requirements, base, back, a, b})
        ASSERT_NE(p, nullptr);
    EXPECT_EQ(back, &component);
    EXPECT_EQ(a, b);
    // The whole mask is compared, so asking the host for one more or one less piece of process
    // context changes the expected number.
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0x446u);
    EXPECT_EQ(controller2->setKnobMode(kLinearMode), kResultOk);
    EXPECT_EQ(controller2->openHelp(false), kResultFalse);
    EXPECT_EQ(controller2->openAboutBox(false), kResultFalse);

    // The editor's view is the only one (editor_host_test opens it).
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // The view was never attached to a window, so giving back the reference from createView is all
    // the cleanup it needs.
    view->release();
    EXPECT_EQ(controller->createView("unknown"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    // The controller is in this list because it too came from query. References held by the
    // instance itself are not touched here.
    for (FUnknown* p : std::initializer_list<FUnknown*>{connection, controller2, requirements, base, back, a, b, controller})
        p->release();
}

// Parameters are read by index but addressed by id, and the two differ: index 47 has id 16384. The
// checks go from the parameter list to value texts, then typed text, plain values and finally
// setting.
TEST(Vst3Library, ParametersAsTheHostSeesThem) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    IEditController& c = instance.controller();
    ASSERT_EQ(c.getParameterCount(), 50);

    ParameterInfo info{};
    ASSERT_EQ(c.getParameterInfo(47, info), kResultOk);
    EXPECT_EQ(info.id, 16384u);
    EXPECT_EQ(text(info.title), "Pitch Wheel");
    EXPECT_EQ(text(info.shortTitle), "Pitch Wheel");
    EXPECT_EQ(info.defaultNormalizedValue, 0.5);   // the wheel's centre
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(c.getParameterInfo(49, info), kResultOk);
    EXPECT_EQ(info.id, 16386u);
    EXPECT_EQ(text(info.title), "Ch Pressure");
    EXPECT_EQ(info.defaultNormalizedValue, 0.0);
    // With 50 parameters the last index is 49, so 50 is the first one refused.
    EXPECT_EQ(c.getParameterInfo(50, info), kResultFalse);
    EXPECT_EQ(c.getParameterInfo(-1, info), kResultFalse);

    // Defaults are the real ones, normalised: a host's reset restores the initial sound.
    ASSERT_EQ(c.getParameterInfo(6, info), kResultOk);
    EXPECT_EQ(text(info.title), "Filter1 Cutoff");
    EXPECT_EQ(text(info.units), "Hz");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_NEAR(info.defaultNormalizedValue, 1.0, 1e-9);
    ASSERT_EQ(c.getParameterInfo(17, info), kResultOk);
    EXPECT_EQ(text(info.title), "Master Volume");
    // The range is linear in decibels: (-6 - -24) / (0 - -24) = 18 / 24 = 0.75.
    EXPECT_NEAR(info.defaultNormalizedValue, 0.75, 1e-9);   // -6 dB in -24..0
    // Nothing has been set on this instance yet, so the current value must equal the default that
    // was just reported.
    EXPECT_NEAR(c.getParamNormalized(info.id), 0.75, 1e-9);

    const ParamID cutoff = id_of(instance, "Filter1 Cutoff");
    String128 s{};
    ASSERT_EQ(c.getParamStringByValue(id_of(instance, "Delay Factor"), 0.5, s), kResultOk);
    EXPECT_EQ(text(s), "1.00");
    ASSERT_EQ(c.getParamStringByValue(cutoff, 7.0, s), kResultOk);   // held to the range
    EXPECT_EQ(text(s), "22000.0");
    // An id that belongs to no parameter is refused with kResultFalse, the same answer as for an
    // index out of range.
    EXPECT_EQ(c.getParamStringByValue(9999, 0.5, s), kResultFalse);

    ParamValue n = -1.0;
    String128 typed{};
    qor::vst3::widen(" 440 Hz", typed, 128);
    // Leading blanks and a trailing unit are accepted around the number, as a user might type them
    // into the host's field.
    ASSERT_EQ(c.getParamValueByString(cutoff, typed, n), kResultOk);
    // The cutoff is spaced by octaves between 20 and 22000 Hz: log2(440 / 20) / log2(22000 / 20)
    // is about 4.459 / 10.103, or 0.441.
    EXPECT_NEAR(n, (std::log2(440.0) - std::log2(20.0)) / (std::log2(22000.0) - std::log2(20.0)), 1e-6);
    qor::vst3::widen("99999", typed, 128);
    ASSERT_EQ(c.getParamValueByString(cutoff, typed, n), kResultOk);
    EXPECT_EQ(n, 1.0);   // a normalised value never leaves 0..1
    qor::vst3::widen("Hz", typed, 128);
    // Text without a number gives kResultFalse, while a null pointer on the next line gives
    // kInvalidArgument. The two errors are kept apart.
    EXPECT_EQ(c.getParamValueByString(cutoff, typed, n), kResultFalse);
    EXPECT_EQ(c.getParamValueByString(cutoff, nullptr, n), kInvalidArgument);
    // Id 16385 is the mod wheel, and typed still holds "Hz". The refusal shows that the controller
    // parameters reject text without a number as well.
    EXPECT_EQ(c.getParamValueByString(16385, typed, n), kResultFalse);

    EXPECT_NEAR(c.normalizedParamToPlain(cutoff, 1.0), 22000.0, 0.05);
    EXPECT_NEAR(c.plainParamToNormalized(cutoff, 22000.0), 1.0, 1e-6);
    EXPECT_EQ(c.plainParamToNormalized(cutoff, -5.0), 0.0);   // no logarithm of a negative frequency
    // These three calls return a bare value and have no way to report an error, so an unknown id
    // is answered with 0.
    EXPECT_EQ(c.normalizedParamToPlain(9999, 0.5), 0.0);
    EXPECT_EQ(c.plainParamToNormalized(9999, 0.5), 0.0);
    EXPECT_EQ(c.getParamNormalized(9999), 0.0);

    EXPECT_EQ(c.setParamNormalized(cutoff, 0.25), kResultOk);
    EXPECT_NEAR(c.getParamNormalized(cutoff), 0.25, 1e-6);
    EXPECT_EQ(c.setParamNormalized(cutoff, 3.0), kResultOk);
    // A value above the range is accepted and held to 1, so the host gets kResultOk. Not-a-number
    // below is refused instead and must leave this 1 in place.
    EXPECT_NEAR(c.getParamNormalized(cutoff), 1.0, 1e-6);
    EXPECT_EQ(c.setParamNormalized(cutoff, std::nan("")), kResultFalse);
    EXPECT_NEAR(c.getParamNormalized(cutoff), 1.0, 1e-6);
    EXPECT_EQ(c.setParamNormalized(9999, 0.5), kResultFalse);
}

// "Pitch Wheel", "Mod Wheel" and "Ch Pressure" are ordinary parameters to a
// host: the plain value is the normalised value, the current value can be
// read back (the wheel rests in its centre), every value has a text (the
// amount the engine gets) and a host may set them.
TEST(Vst3Library, ControllerParametersAreOrdinaryParameters) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    IEditController& c = instance.controller();
    // The texts show the engine's amount, not the normalised value. For the pitch wheel that is 2n
    // - 1, so 0.25 reads "-0.50" and 0.5 reads "0.00"; the other two show n itself.
    const struct {
        ParamID id;
        double rest;
        const char* text_at_rest;
        const char* text_at_quarter;
    } kControllers[] = {{0x4000, 0.5, "0.00", "-0.50"}, {0x4001, 0.0, "0.00", "0.25"}, {0x4002, 0.0, "0.00", "0.25"}};
    for (const auto& k : kControllers) {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(c.getParamNormalized(k.id), k.rest);
        EXPECT_EQ(c.normalizedParamToPlain(k.id, 0.25), 0.25);
        EXPECT_EQ(c.normalizedParamToPlain(k.id, 1.5), 1.0);
        EXPECT_EQ(c.plainParamToNormalized(k.id, 0.75), 0.75);
        EXPECT_EQ(c.plainParamToNormalized(k.id, -2.0), 0.0);

        String128 s{};
        ASSERT_EQ(c.getParamStringByValue(k.id, k.rest, s), kResultOk);
        EXPECT_EQ(text(s), k.text_at_rest);
        ASSERT_EQ(c.getParamStringByValue(k.id, 0.25, s), kResultOk);
        EXPECT_EQ(text(s), k.text_at_quarter);
        ParamValue n = -1.0;
        // Parses the text that the plug-in has just written, so text and value must be inverses.
        // For the wheel "-0.50" goes back to (-0.5 + 1) / 2 = 0.25.
        ASSERT_EQ(c.getParamValueByString(k.id, s, n), kResultOk);
        EXPECT_DOUBLE_EQ(n, 0.25);
        qor::vst3::widen("none", s, 128);
        EXPECT_EQ(c.getParamValueByString(k.id, s, n), kResultFalse);

        EXPECT_EQ(c.setParamNormalized(k.id, 0.25), kResultOk);
        // An exact comparison, unlike the tolerance used for the cutoff. No scaling curve lies
        // between the stored value and the one read back, and 0.25 has an exact binary form.
        EXPECT_EQ(c.getParamNormalized(k.id), 0.25);
        EXPECT_EQ(c.setParamNormalized(k.id, std::nan("")), kResultFalse);
        EXPECT_EQ(c.setParamNormalized(k.id, std::numeric_limits<double>::infinity()), kResultFalse);
        EXPECT_EQ(c.getParamNormalized(k.id), 0.25);
    }
}

// A host reopening a project sets the controller parameters back with
// setParamNormalized and sends in its first block what it reads back; once
// the plug-in answered 0 for "Pitch Wheel" and every note of the reopened
// project played two semitones flat.
TEST(Vst3Library, ARestoredPitchWheelTakesEffectAndItsCentreKeepsNotesInTune) {
    Vst3Module module(MORVANE_VST3_PATH);
    // Each call builds a new instance, so no bend carries over from one case to the next. The
    // result is the number of rising crossings, which stands for the pitch of note 57.
    auto pitch = [&](const std::vector<double>& restored, bool echo) {
        Vst3Instance instance(module, "test");
        // Set before activate, as when a project is reopened. The value must survive activation
        // and still reach the first note.
        for (double n : restored) EXPECT_EQ(instance.controller().setParamNormalized(0x4000, n), kResultOk);
        instance.activate(48000.0, 256);
        ParameterChanges changes;
        // Sends the value the plug-in reports, not the one that was set, so a wrong answer from
        // getParamNormalized would bend the note.
        if (echo) changes.add(0x4000, 0, instance.controller().getParamNormalized(0x4000));
        return crossings(render_note(instance, changes));
    };
    const int in_tune = pitch({}, false);
    // About 1.07 s of 220 Hz gives some 235 crossings. The floor rules out a silent rendering,
    // which would make the ratios below meaningless, and keeps the divisor from being zero.
    ASSERT_GT(in_tune, 200);
    const struct {
        std::vector<double> restored;
        bool echo;
        double ratio;
    } kCases[] = {
        {{0.0}, false, std::exp2(-2.0 / 12.0)},   // full bend down: two semitones
        {{0.0, 0.5}, false, 1.0},                  // the last value counts
        {{0.5}, true, 1.0},                        // the centre, read back by the host
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.restored));
        // Two semitones down is a ratio of about 0.891, or roughly 209 crossings against 235. The
        // tolerance of 0.01 is a small part of a semitone, which is about 0.06.
        EXPECT_NEAR(static_cast<double>(pitch(c.restored, c.echo)) / in_tune, c.ratio, 0.01);
    }
}

// A state load is no user gesture: the host is told to read the values
// again, and no edit is reported.
TEST(Vst3Library, AStateLoadAsksTheHostToReadTheValuesAgain) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance source(module, "source");
    const std::vector<std::uint8_t> saved = source.save_state();
    Vst3Instance instance(module, "test");
    ASSERT_TRUE(instance.load_state(saved));
    // Comparing the whole list checks two things at once: the host is called exactly once, and
    // with no flag besides kParamValuesChanged.
    EXPECT_EQ(instance.handler.restarts, std::vector<int32>{kParamValuesChanged});
    EXPECT_TRUE(instance.handler.edits.empty());
    EXPECT_FALSE(instance.load_state({1, 2, 3}));   // nothing loaded, nothing to read again
    EXPECT_EQ(instance.handler.restarts.size(), 1u);
}

// Not-a-number and infinities from a host are ignored, from the controller
// and in a block's parameter changes alike, for a parameter of each class
// (linear, percent, logarithmic, cubic).
TEST(Vst3Library, NonFiniteHostValuesAreIgnored) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    // The instance has to be active, because half of the checks send the bad value through process
    // and not through the controller.
    instance.activate(48000.0, 256);
    IEditController& c = instance.controller();
    const double kNonFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
    for (const char* name : {"Master Volume", "Filter1 Q", "Filter1 Cutoff", "Glide"}) {
        const ParamID id = id_of(instance, name);
        // Taken once per parameter and compared after every bad value, so even a change made by an
        // earlier one would show up.
        const ParamValue before = c.getParamNormalized(id);
        for (double bad : kNonFinite) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(bad));
            EXPECT_EQ(c.setParamNormalized(id, bad), kResultFalse);
            EXPECT_EQ(c.getParamNormalized(id), before);
            ParameterChanges changes;
            changes.add(id, 0, bad);
            // Ten blocks leave two after the attack is dropped, 512 samples, which is enough to
            // see a bad value that got into the sound.
            const std::vector<float> left = render_note(instance, changes, 10);
            EXPECT_EQ(c.getParamNormalized(id), before);
            EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));
        }
    }
}

// Two kinds of refusal are kept apart for buses: a known media type with a wrong index or
// direction gives kInvalidArgument, while an unknown media type gives kResultFalse.
TEST(Vst3Library, BusesArrangementsAndMidiMapping) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    IComponent& c = instance.component();
    IAudioProcessor& p = instance.processor();

    EXPECT_EQ(c.getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
    // kNumMediaTypes is the count of media types, which makes it the first value that is not one
    // of them.
    EXPECT_EQ(c.getBusCount(kNumMediaTypes, kOutput), 0);

    BusInfo bus{};
    ASSERT_EQ(c.getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(text(bus.name), "Events In");
    EXPECT_EQ(bus.channelCount, 1);
    EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    ASSERT_EQ(c.getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(text(bus.name), "Main Out");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.direction, kOutput);
    EXPECT_EQ(c.getBusInfo(kAudio, kInput, 0, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kAudio, kOutput, -1, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kEvent, kOutput, 0, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kNumMediaTypes, kOutput, 0, bus), kResultFalse);
    EXPECT_EQ(c.activateBus(kAudio, kOutput, 0, false), kResultOk);
    EXPECT_EQ(c.activateBus(kEvent, kInput, 0, true), kResultOk);
    EXPECT_EQ(c.activateBus(kAudio, kOutput, 2, true), kInvalidArgument);
    EXPECT_EQ(c.activateBus(kNumMediaTypes, kOutput, 0, true), kResultFalse);
    // The component has no separate controller class to name, so it gives this answer without
    // needing a place to write an id.
    EXPECT_EQ(c.getControllerClassId(nullptr), kNotImplemented);

    // Two entries, so that the call below which claims two output buses still points at real
    // memory.
    SpeakerArrangement stereo[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    SpeakerArrangement mono = SpeakerArr::kMono;
    // A null input array is fine as long as its count is 0. Further down, a null output array with
    // a count of 1 is an invalid argument.
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, stereo, 1), kResultOk);
    EXPECT_EQ(p.setBusArrangements(stereo, 1, stereo, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, stereo, 2), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);   // it only renders stereo
    EXPECT_EQ(p.setBusArrangements(nullptr, -1, stereo, 1), kInvalidArgument);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, nullptr, 1), kInvalidArgument);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(p.getBusArrangement(kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    EXPECT_EQ(p.getBusArrangement(kInput, 0, arrangement), kResultFalse);
    EXPECT_EQ(p.canProcessSampleSize(kSample64), kResultOk);
    EXPECT_EQ(p.canProcessSampleSize(7), kResultFalse);
    // The second field is the sample size and the last the sample rate. Each of the two setups has
    // only one bad value, so each refusal has a single cause.
    ProcessSetup odd{kRealtime, 7, 512, 48000.0};
    EXPECT_EQ(p.setupProcessing(odd), kResultFalse);
    ProcessSetup no_rate{kRealtime, kSample32, 512, 0.0};
    EXPECT_EQ(p.setupProcessing(no_rate), kResultFalse);
    EXPECT_EQ(p.getLatencySamples(), 0u);
    EXPECT_EQ(p.getTailSamples(), 0u);
    EXPECT_EQ(p.setProcessing(true), kNotImplemented);

    IMidiMapping* mapping = instance.midi_mapping();
    ASSERT_NE(mapping, nullptr);
    const std::pair<CtrlNumber, ParamID> mapped[] = {{kCtrlModWheel, 0x4001}, {kAfterTouch, 0x4002}, {kPitchBend, 0x4000}};
    for (const auto& [controller, expected] : mapped) {
        ParamID id = 0;
        // Bus 3 and channel 15 are deliberately not the usual zeros: the assignment depends on the
        // controller number alone.
        EXPECT_EQ(mapping->getMidiControllerAssignment(3, 15, controller, id), kResultOk);
        EXPECT_EQ(id, expected);
    }
    // Controllers the plug-in does not map, and a negative number, must be refused so that the
    // host does not send them to some parameter.
    for (CtrlNumber unmapped : {CtrlNumber(7), CtrlNumber(kCtrlSustainOnOff), CtrlNumber(-1)}) {
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, unmapped, id), kResultFalse);
    }
}

TEST(Vst3Library, StateRoundTripsAndBadStatesChangeNothing) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance a(module, "a");
    // A value set here lets the later checks tell a state that was really loaded from a second
    // instance that merely kept its defaults.
    ASSERT_EQ(a.controller().setParamNormalized(id_of(a, "Tune"), 0.75), kResultOk);
    MemoryStream first;
    ASSERT_EQ(a.component().getState(&first), kResultOk);
    const std::vector<std::uint8_t> saved = first.bytes();
    ASSERT_GT(saved.size(), 100u);
    EXPECT_EQ(std::memcmp(saved.data(), "\x62\x60\x43\x2A", 4), 0);
    // The limit of 1 MiB is there to stay out of the way; this stream serves only to record the
    // size of each write.
    LimitedStream recorded({}, 1 << 20);
    ASSERT_EQ(a.component().getState(&recorded), kResultOk);
    ASSERT_GE(recorded.writes.size(), 2u);
    EXPECT_EQ(recorded.writes[0], 4);   // the magic number on its own

    Vst3Instance b(module, "b");
    ASSERT_TRUE(b.load_state(saved));
    // Loading and saving again must give the same bytes. The checks below rely on this: they
    // compare saved bytes to see whether a refused load changed anything.
    EXPECT_EQ(b.save_state(), saved);
    EXPECT_NEAR(b.controller().getParamNormalized(id_of(b, "Tune")), 0.75, 1e-6);

    const auto rejected = morvane_test::rejected_states(saved);
    for (const auto& bytes : rejected) {
        EXPECT_FALSE(b.load_state(bytes));
        EXPECT_EQ(b.save_state(), saved);
    }
    // A stream that fails half-way, in either direction.
    LimitedStream broken_read(saved, saved.size() / 2);
    // The first half of the bytes is valid and can be read before the stream dries up. The load
    // must still leave the instance as it was, so nothing may be applied until all of it has been
    // read.
    EXPECT_EQ(b.component().setState(&broken_read), kResultFalse);
    EXPECT_EQ(b.save_state(), saved);
    // Ten bytes let the four of the magic number through and cut or refuse what follows, so the
    // failure comes in the middle of the state.
    LimitedStream broken_write({}, 10);
    EXPECT_EQ(b.component().getState(&broken_write), kResultFalse);
    EXPECT_EQ(b.component().setState(nullptr), kInvalidArgument);
    EXPECT_EQ(b.component().getState(nullptr), kInvalidArgument);

    // The controller is the component: its copy of the component's state
    // has nothing more to load, and a component's state is no controller's.
    MemoryStream copy(saved);
    EXPECT_EQ(b.controller().setComponentState(&copy), kResultOk);
    MemoryStream wrong(saved);
    // The same bytes that setComponentState accepts are refused here, because the controller's own
    // state has a different format.
    EXPECT_EQ(b.controller().setState(&wrong), kResultFalse);
    EXPECT_EQ(b.save_state(), saved);
}

// What pluginval's state test does, for each order of the state calls a
// host may make: random values on every parameter, both states saved, other
// random values, the states restored. Every parameter reads back what was
// saved, and the host is told to read the values again.
TEST(Vst3Library, EveryParameterComesBackWithTheStatesWhicheverCallsTheHostMakes) {
    // kCopyToController stands for setComponentState, which is given the component's bytes and not
    // the controller's.
    enum Call { kComponent, kCopyToController, kController };
    const struct {
        const char* host;
        std::vector<Call> calls;
    } kHosts[] = {
        {"component, its copy to the controller, the controller's own", {kComponent, kCopyToController, kController}},
        {"the controller's own first", {kController, kComponent, kCopyToController}},
        {"no copy to the controller", {kComponent, kController}},
    };
    Vst3Module module(MORVANE_VST3_PATH);
    // The fixed seed makes a failure repeatable. The generator is shared by all three hosts, so
    // each works with different values.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (const auto& h : kHosts) {
        SCOPED_TRACE(h.host);
        Vst3Instance instance(module, "test");
        IEditController& c = instance.controller();
        const std::vector<ParameterInfo> infos = instance.parameter_infos();
        ASSERT_EQ(infos.size(), 50u);
        auto randomise = [&] {
            for (const ParameterInfo& info : infos) ASSERT_EQ(c.setParamNormalized(info.id, uniform(random)), kResultOk);
        };
        randomise();
        std::vector<ParamValue> saved;
        // The values are read back and not taken from the generator, because a parameter may hold
        // a slightly different number from the one it was given.
        for (const ParameterInfo& info : infos) saved.push_back(c.getParamNormalized(info.id));
        MemoryStream component_state, controller_state;
        ASSERT_EQ(instance.component().getState(&component_state), kResultOk);
        ASSERT_EQ(c.getState(&controller_state), kResultOk);
        // Moves the parameters away from what was saved. Without this step a load that did nothing
        // would still pass.
        randomise();

        instance.handler.restarts.clear();
        std::size_t loads = 0;
        for (Call call : h.calls) {
            // A new stream for each call starts at its first byte, even when the component's state
            // is delivered twice.
            MemoryStream stream(call == kController ? controller_state.bytes() : component_state.bytes());
            const tresult result = call == kComponent          ? instance.component().setState(&stream)
                                   : call == kCopyToController ? c.setComponentState(&stream)
                                                               : c.setState(&stream);
            EXPECT_EQ(result, kResultOk) << call;
            // The copy to the controller changes nothing, so it must not ask the host to read
            // again. The two real loads each do, which makes the expected count 2 for every host
            // in the table.
            loads += call != kCopyToController;
        }
        for (std::size_t i = 0; i < infos.size(); ++i)
            EXPECT_NEAR(c.getParamNormalized(infos[i].id), saved[i], 1e-6) << text(infos[i].title);
        EXPECT_EQ(instance.handler.restarts, std::vector<int32>(loads, kParamValuesChanged));
    }
}

// A restored pitch wheel bends the notes as a value the host set does,
// whichever state comes last, also with blocks between the two loads: the
// component's state resets the engine, and the wheel's value reaches it
// again. The wheel is kept in the controller's state alone: the component's
// bytes are a fresh instance's.
TEST(Vst3Library, ARestoredPitchWheelBendsTheNotesWhicheverStateComesLast) {
    Vst3Module module(MORVANE_VST3_PATH);
    std::vector<std::uint8_t> component_state, controller_state;
    {
        Vst3Instance source(module, "source");
        ASSERT_EQ(source.controller().setParamNormalized(0x4000, 0.0), kResultOk);   // full bend down
        component_state = source.save_state();
        MemoryStream stream;
        ASSERT_EQ(source.controller().getState(&stream), kResultOk);
        controller_state = stream.bytes();
        // The source has its wheel fully down and the fresh instance has it centred. Equal bytes
        // show that the wheel's value is not part of the component's state.
        EXPECT_EQ(component_state, Vst3Instance(module, "fresh").save_state());
    }
    auto pitch = [&](bool controller_first, bool blocks_between) {
        Vst3Instance instance(module, "test");
        instance.activate(48000.0, 256);
        ParameterChanges none;
        auto load = [&](bool controller) {
            MemoryStream stream(controller ? controller_state : component_state);
            EXPECT_EQ(controller ? instance.controller().setState(&stream) : instance.component().setState(&stream),
                      kResultOk);
            // The blocks let the engine run on the first state before the second arrives. Without
            // them both loads are made before any block is processed.
            if (blocks_between) render_silence(instance, 4);
        };
        // The argument picks which of the two states is loaded, so the pair of calls loads both,
        // in the order the case asks for.
        load(controller_first);
        load(!controller_first);
        return crossings(render_note(instance, none));
    };
    // The reference comes from an instance that loaded no state at all, so its wheel is at rest.
    const int in_tune = [&] {
        Vst3Instance instance(module, "test");
        instance.activate(48000.0, 256);
        ParameterChanges none;
        return crossings(render_note(instance, none));
    }();
    ASSERT_GT(in_tune, 200);
    for (bool controller_first : {true, false}) {
        for (bool blocks_between : {false, true}) {
            SCOPED_TRACE(std::string(controller_first ? "controller" : "component") + " first" +
                         (blocks_between ? ", blocks between" : ""));
            // All four combinations must give the full bend of two semitones, a ratio of about
            // 0.891. Losing the wheel's value in any of them would give about 1.
            EXPECT_NEAR(static_cast<double>(pitch(controller_first, blocks_between)) / in_tune, std::exp2(-2.0 / 12.0), 0.01);
        }
    }
}

// Each step spoils one thing in an otherwise usable call and mends the one before it, so the final
// call, with everything in place, shows that the instance still renders.
TEST(Vst3Library, ProcessCallsWithoutAUsableOutputAreHarmless) {
    Vst3Module module(MORVANE_VST3_PATH);
    Vst3Instance instance(module, "test");
    instance.activate(48000.0, 128, kSample64);

    // Not-a-number serves as a marker: a sample that still holds it has not been written by the
    // plug-in.
    std::vector<double> left(64, std::nan("")), right(64, std::nan(""));
    double* channels[2] = {left.data(), right.data()};
    double* missing[2] = {left.data(), nullptr};
    AudioBusBuffers bus{};
    ProcessData data;
    data.symbolicSampleSize = kSample64;
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &bus;

    bus.numChannels = 2;
    bus.channelBuffers64 = missing;
    // The left channel is usable here and only the right pointer is null. The plug-in must skip
    // the block as a whole and not render one side.
    EXPECT_EQ(instance.process(data), kResultOk);
    bus.channelBuffers64 = channels;
    bus.numChannels = 1;
    EXPECT_EQ(instance.process(data), kResultOk);
    data.outputs = nullptr;
    bus.numChannels = 2;
    EXPECT_EQ(instance.process(data), kResultOk);
    data.outputs = &bus;
    data.numSamples = -5;
    EXPECT_EQ(instance.process(data), kResultOk);
    // Four calls have been made, each accepted with kResultOk, and the first left sample must
    // still hold its marker.
    EXPECT_TRUE(std::isnan(left[0]));   // nothing rendered so far

    data.numSamples = 64;
    EXPECT_EQ(instance.process(data), kResultOk);
    // Looks at the last frame on the left and the first on the right, so a block filled only in
    // part or on one side would be noticed.
    EXPECT_FALSE(std::isnan(left[63]));   // the 64-bit road renders
    EXPECT_FALSE(std::isnan(right[0]));
}

// The SDK's object ids are drawn at load time; the host's random sequence
// must come out of that untouched.
TEST(Vst3Library, LoadingLeavesTheHostsRandomSequenceAlone) {
    namespace fs = std::filesystem;
    // A copy of its own, so this load runs the library's initialisation.
    const fs::path copy = fs::temp_directory_path() / ("morvane_rand_" + std::to_string(::getpid()) + ".so");
    // The loader recognises a library by its file, so the original would merely be counted once
    // more if it is already loaded. The process id in the copy's name keeps test runs side by side
    // from sharing a file.
    fs::copy_file(morvane_tool::vst3_library_path(MORVANE_VST3_PATH), copy, fs::copy_options::overwrite_existing);
    std::srand(7);
    const int expected[3] = {std::rand(), std::rand(), std::rand()};
    // Seeding again with 7 starts the same sequence over, so the three draws after the load must
    // match the three just taken.
    std::srand(7);
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // A call to rand during the library's initialisation would shift these values, and a call to
    // srand would replace the sequence. Either one shows as a difference.
    const int seen[3] = {std::rand(), std::rand(), std::rand()};
    dlclose(handle);
    fs::remove(copy);
    EXPECT_TRUE(std::equal(seen, seen + 3, expected));
}

} // namespace
