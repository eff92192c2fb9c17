/*
 * Loads a VST3 library, creates its audio class and drives that instance through set-up, state,
 * editor and processing, while small host objects answer the plug-in's calls back. A Vst3Module
 * resolves the path, enters the library and holds its factory; a Vst3Instance takes its component
 * from that factory, so the module must outlive it. Edits and restarts the plug-in reports are
 * only recorded in the handler for the caller to read. Event and parameter lists carry a block's
 * input, and a memory stream carries states. Failures while loading, creating, activating or
 * opening the editor are thrown as HostError after what was acquired is given back.
 */
#include "tools/hosts/vst3_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "framework/vst3/vst3_text.h"

namespace morvane_tool {

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Where a bundle keeps its library, and the calls around loading it: Linux
// hosts call ModuleEntry with the library's handle, Windows hosts InitDll.
#ifdef _WIN32
constexpr const char* kVst3BundleFolder = "x86_64-win";
constexpr const char* kVst3BundleSuffix = ".vst3";
constexpr const char* kVst3ModuleExit = "ExitDll";
constexpr const char* kInstalledPluginRoot = "COMMONPROGRAMFILES";
constexpr const char* kInstalledVst3Path = "\\VST3\\Morvane3.vst3";
// A library without InitDll counts as started; only an entry that returns false is a failure.
bool enter_vst3_module(const platform::SharedLibrary& library) {
    const auto entry = reinterpret_cast<bool (*)()>(library.symbol("InitDll"));
    return !entry || entry();
}
#else
// The macro is a string literal joined to the suffix at compile time, so "x86_64" would give
// "x86_64-linux".
constexpr const char* kVst3BundleFolder = MORVANE_SYSTEM_PROCESSOR "-linux";
constexpr const char* kVst3BundleSuffix = ".so";
constexpr const char* kVst3ModuleExit = "ModuleExit";
constexpr const char* kInstalledPluginRoot = "HOME";
constexpr const char* kInstalledVst3Path = "/.vst3/Morvane3.vst3";
// ModuleEntry differs from InitDll in taking the library's handle; here too a missing entry counts
// as success.
bool enter_vst3_module(const platform::SharedLibrary& library) {
    const auto entry = reinterpret_cast<bool (*)(void*)>(library.symbol("ModuleEntry"));
    return !entry || entry(library.native_handle());
}
#endif

} // namespace

// On Windows a directory "C:\p\Foo.vst3" becomes "C:\p\Foo.vst3\Contents\x86_64-win\Foo.vst3"; a
// plain file of that name is returned as it is. The library must bear the bundle's stem, and
// whether it exists is left to the caller to check.
std::string vst3_library_path(const std::string& path) {
    const fs::path p(path);
    if (p.extension() != ".vst3" || !fs::is_directory(p)) return path;
    return (p / "Contents" / kVst3BundleFolder / (p.stem().string() + kVst3BundleSuffix)).string();
}

// ---- module

Vst3Module::Vst3Module(const std::string& path) : path_(path) {
    const std::string library = vst3_library_path(path);
    // Checked before loading so that a wrong path gets its own message; the messages name the path
    // the caller gave, not the library found inside the bundle.
    if (!fs::exists(library)) throw HostError("\"" + path + "\": no such plug-in file");
    try {
        library_ = std::make_unique<platform::SharedLibrary>(library);
    } catch (const platform::SharedLibraryError& e) {
        throw HostError("\"" + path + "\": cannot load: " + e.what());
    }
    auto fail = [&path](const std::string& why) { return HostError("\"" + path + "\": " + why); };
    using FactoryProc = IPluginFactory* (*)();
    // May be null, as the exit function is optional; both places that call it test for that.
    exit_ = reinterpret_cast<bool (*)()>(library_->symbol(kVst3ModuleExit));
    const auto get_factory = reinterpret_cast<FactoryProc>(library_->symbol("GetPluginFactory"));
    // Tested before the module is entered, so there is nothing to undo when it is missing.
    if (!get_factory) throw fail("not a VST3 plug-in (no GetPluginFactory)");
    if (!enter_vst3_module(*library_)) throw fail("the plug-in library failed to start");
    factory_ = get_factory();
    if (!factory_ || factory_->countClasses() <= 0) {
        // The destructor does not run for a constructor that throws, so the factory and the module
        // are closed here by hand; library_ is then destroyed as a finished member.
        if (factory_) factory_->release();
        if (exit_) exit_();
        throw fail("the library offers no plug-in");
    }
}

Vst3Module::~Vst3Module() {
    // The factory's code lies in the library, so it is released first, then the module exits, and
    // library_ goes last, after this body.
    factory_->release();
    if (exit_) exit_();
}

PClassInfo Vst3Module::audio_class() const {
    // Classes whose info cannot be read are skipped; the first match in the factory's order wins.
    for (int32 i = 0, n = factory_->countClasses(); i < n; ++i) {
        PClassInfo info{};
        if (factory_->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            return info;
    }
    throw HostError("\"" + path_ + "\": the library offers no audio module class");
}

// ---- host objects

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // Both base interfaces derive from FUnknown, so FUnknown is answered through one fixed base,
    // which gives the same pointer each time. The casts matter: the second base has another
    // address within the object.
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid)) {
        *obj = static_cast<IComponentHandler2*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id) {
    // The three edit calls share one list, which keeps the order in which gestures arrived. Only
    // Perform carries a real value; Begin and End store 0.0.
    edits.push_back({Edit::Begin, id, 0.0});
    return kResultOk;
}
tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value) {
    edits.push_back({Edit::Perform, id, value});
    return kResultOk;
}
tresult PLUGIN_API ComponentHandler::endEdit(ParamID id) {
    edits.push_back({Edit::End, id, 0.0});
    return kResultOk;
}
tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
    // The flags are a bit set and are kept whole; nothing is restarted here.
    restarts.push_back(flags);
    return kResultOk;
}
tresult PLUGIN_API ComponentHandler::setDirty(TBool state) {
    // Counts only the calls that mark the state dirty; a call with false leaves the count as it
    // is.
    if (state) ++dirty_marks;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::getName(String128 name) {
    if (!name) return kInvalidArgument;
    qor::vst3::widen("morvane", name, 128);
    return kResultOk;
}
tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj) {
    // This host makes no objects for plug-ins; the pointer is cleared so the caller does not use
    // an old one.
    if (obj) *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 count, int32* done) {
    if (done) *done = 0;
    if (!buffer || count < 0) return kInvalidArgument;
    // A seek may have left the position past the end, hence the inner min. With 10 bytes, position
    // 8 and count 4 give 2 bytes; position 12 gives 0. A short read is still kResultOk, so the
    // reader has to look at done.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - std::min(pos_, bytes_.size()));
    if (n != 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (done) *done = static_cast<int32>(n);
    return kResultOk;
}
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 count, int32* done) {
    if (done) *done = 0;
    if (!buffer || count < 0) return kInvalidArgument;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    // Overwrites from the position and grows only when needed. After a seek past the end the gap
    // is filled with zeros: 4 bytes, position 6 and count 2 give 8 bytes, of which 4 and 5 are
    // zero.
    if (bytes_.size() < pos_ + static_cast<std::size_t>(count)) bytes_.resize(pos_ + static_cast<std::size_t>(count));
    std::copy(in, in + count, bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ += static_cast<std::size_t>(count);
    if (done) *done = count;
    return kResultOk;
}
tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur) base = static_cast<int64>(pos_);
    else if (mode == kIBSeekEnd) base = static_cast<int64>(bytes_.size());
    else if (mode != kIBSeekSet) return kInvalidArgument;
    // A target before the start is refused and the position stays; one past the end is allowed,
    // and read and write cope with it.
    if (base + pos < 0) return kResultFalse;
    pos_ = static_cast<std::size_t>(base + pos);
    if (result) *result = static_cast<int64>(pos_);
    return kResultOk;
}
tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = static_cast<int64>(pos_);
    return kResultOk;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || static_cast<std::size_t>(index) >= events.size()) return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}
tresult PLUGIN_API EventList::addEvent(Event& e) {
    events.push_back(e);
    return kResultOk;
}
void EventList::note_on(int32 offset, int16 channel, int16 pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    // Field order: channel, pitch, tuning, velocity, length, note id. The id -1 means none, so a
    // note-off is matched by channel and pitch.
    e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    events.push_back(e);
}
void EventList::note_off(int32 offset, int16 channel, int16 pitch) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    // The order differs from the note-on: velocity comes before the note id, and tuning is last.
    e.noteOff = {channel, pitch, 0.0f, -1, 0.0f};
    events.push_back(e);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& offset, ParamValue& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return kInvalidArgument;
    std::tie(offset, value) = points[static_cast<std::size_t>(index)];
    return kResultOk;
}
tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 offset, ParamValue value, int32& index) {
    index = static_cast<int32>(points.size());
    // Appends without sorting, so points must be added in rising offset, the order VST3 expects
    // within a queue.
    points.emplace_back(offset, value);
    return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    return index >= 0 && static_cast<std::size_t>(index) < queues_.size() ? queues_[static_cast<std::size_t>(index)].get()
                                                                          : nullptr;
}
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    // One queue per parameter: a known id gets its existing queue back. The queues are held by
    // pointer, so one handed out stays valid as the list grows, until clear.
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    queues_.push_back(std::make_unique<Queue>(id));
    index = static_cast<int32>(queues_.size() - 1);
    return queues_.back().get();
}
void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    int32 point = 0;
    // Adding (7, 0, 0.2) and then (7, 64, 0.5) gives one queue for parameter 7 with two points.
    addParameterData(id, index)->addPoint(offset, value, point);
}

// ---- instance

Vst3Instance::Vst3Instance(const Vst3Module& module, const std::string& label) {
    const PClassInfo info = module.audio_class();
    void* obj = nullptr;
    if (module.factory().createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj)
        throw HostError("\"" + label + "\": the plug-in could not be created");
    component_ = static_cast<IComponent*>(obj);
    // The plug-in gets a pointer to application_, which lives as long as this instance. When
    // initialize fails, the component is released without terminate.
    if (component_->initialize(&application_) != kResultOk) {
        component_->release();
        throw HostError("\"" + label + "\": the plug-in failed to initialise");
    }
    // Each pointer obtained here carries its own reference, which the failure path below or the
    // destructor releases.
    auto query = [this](const TUID iid) -> void* {
        void* p = nullptr;
        return component_->queryInterface(iid, &p) == kResultOk ? p : nullptr;
    };
    processor_ = static_cast<IAudioProcessor*>(query(IAudioProcessor::iid));
    controller_ = static_cast<IEditController*>(query(IEditController::iid));
    midi_mapping_ = static_cast<IMidiMapping*>(query(IMidiMapping::iid));
    // The controller must be an interface of the component itself; a plug-in with a separate
    // controller class is turned away. The MIDI mapping may be missing.
    if (!processor_ || !controller_) {
        if (processor_) processor_->release();
        if (controller_) controller_->release();
        if (midi_mapping_) midi_mapping_->release();
        // Needed here, unlike above, because initialize has succeeded by now.
        component_->terminate();
        component_->release();
        throw HostError("\"" + label + "\": not a single-component instrument this host can drive");
    }
    controller_->setComponentHandler(&handler);
}

Vst3Instance::~Vst3Instance() {
    // Undoes the set-up from the outside in: the view goes while its controller is alive,
    // processing stops before terminate, and the handler is detached before the plug-in shuts
    // down. The references are released last.
    close_editor();
    deactivate();
    controller_->setComponentHandler(nullptr);
    component_->terminate();
    if (midi_mapping_) midi_mapping_->release();
    controller_->release();
    processor_->release();
    component_->release();
}

void Vst3Instance::open_editor(unsigned long parent, std::optional<double> scale) {
    // Only one view is kept, so an open one is removed first, even if opening the new one then
    // fails.
    close_editor();
    IPlugView* view = controller_->createView(ViewType::kEditor);
    if (!view) throw HostError("the plug-in has no editor");
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultOk) {
        view->release();
        throw HostError("the plug-in cannot embed its editor in an X11 window");
    }
    // Set before attached, because on Linux the plug-in gets the run loop for its window events
    // through the frame.
    view->setFrame(&frame);
    // A view that does not scale itself has no such interface, or says no;
    // the caller sees its size.
    if (scale) {
        IPlugViewContentScaleSupport* scaling = nullptr;
        if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) == kResultOk &&
            scaling) {
            scaling->setContentScaleFactor(static_cast<IPlugViewContentScaleSupport::ScaleFactor>(*scale));
            scaling->release();
        }
    }
    // The window's number itself travels in the pointer argument; it is not an address. On failure
    // the view was never attached, so it is released without removed.
    if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        view->setFrame(nullptr);
        view->release();
        throw HostError("the plug-in could not open its editor");
    }
    // Stored only once attached, so close_editor and the size calls never meet a half-opened view.
    view_ = view;
}

std::optional<ViewRect> Vst3Instance::editor_size() const {
    ViewRect rect{};
    if (!view_ || view_->getSize(&rect) != kResultOk) return std::nullopt;
    return rect;
}

bool Vst3Instance::set_editor_size(int32 width, int32 height) const {
    if (!view_ || view_->canResize() != kResultTrue) return false;
    ViewRect rect{0, 0, width, height};
    // The view may alter the rectangle, and onSize gets the altered one. True therefore does not
    // promise the size asked for; editor_size tells the real one. The parent window is not touched
    // here.
    if (view_->checkSizeConstraint(&rect) != kResultTrue) return false;
    return view_->onSize(&rect) == kResultOk;
}

void Vst3Instance::close_editor() {
    if (!view_) return;
    view_->removed();
    view_->setFrame(nullptr);
    // Clears view_ before releasing, so a second call finds nothing to close.
    std::exchange(view_, nullptr)->release();
}

std::vector<ParameterInfo> Vst3Instance::parameter_infos() const {
    std::vector<ParameterInfo> infos;
    for (int32 i = 0, n = controller_->getParameterCount(); i < n; ++i) {
        ParameterInfo info{};
        // Entries the plug-in does not deliver are left out, so a position in the result may
        // differ from the plug-in's index; identify a parameter by its id.
        if (controller_->getParameterInfo(i, info) == kResultOk) infos.push_back(info);
    }
    return infos;
}

std::string Vst3Instance::value_text(ParamID id, ParamValue normalized) const {
    String128 text{};
    if (controller_->getParamStringByValue(id, normalized, text) != kResultOk) return "";
    return qor::vst3::narrow(text, 128);
}

bool Vst3Instance::load_state(const std::vector<std::uint8_t>& bytes) const {
    // The stream works on its own copy of the bytes and lives only for this call. The state goes
    // to the component alone, as the controller is the same plug-in object.
    MemoryStream stream(bytes);
    return component_->setState(&stream) == kResultOk;
}

std::vector<std::uint8_t> Vst3Instance::save_state() const {
    MemoryStream stream;
    // A failure gives an empty vector, which a caller cannot tell from a state of no bytes.
    if (component_->getState(&stream) != kResultOk) return {};
    return stream.bytes();
}

void Vst3Instance::activate(double rate, int32 max_frames, int32 sample_size, int32 mode) {
    // The bus layout and the set-up must be settled while the component is inactive. No input bus
    // is offered, only one stereo output. If a step throws, active_ stays false and the destructor
    // does not deactivate.
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    if (processor_->setBusArrangements(nullptr, 0, &stereo, 1) != kResultOk)
        throw HostError("the plug-in refused a stereo output");
    // Order: mode, sample size, largest block, rate. Later process calls must not exceed
    // max_frames.
    ProcessSetup setup{mode, sample_size, max_frames, rate};
    if (processor_->setupProcessing(setup) != kResultOk) throw HostError("the plug-in refused the processing set-up");
    if (component_->setActive(true) != kResultOk) throw HostError("the plug-in refused to activate");
    active_ = true;
    processor_->setProcessing(true);   // optional for plug-ins; the answer does not matter
}

void Vst3Instance::deactivate() {
    // Lets the destructor call this whether or not activate ever ran; the steps below reverse
    // activate.
    if (!active_) return;
    processor_->setProcessing(false);
    component_->setActive(false);
    active_ = false;
}

std::string default_vst3_path() {
    // With the variable unset or no bundle installed, the build tree's path is returned unchecked;
    // a missing file then shows up when the module is opened.
    if (const char* root = std::getenv(kInstalledPluginRoot)) {
        const std::string installed = std::string(root) + kInstalledVst3Path;
        if (fs::exists(installed)) return installed;
    }
    return MORVANE_BUILD_VST3_PATH;
}

} // namespace morvane_tool
