#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "tools/hosts/clap_host.h"
#include "tools/hosts/host_loop.h"
#include "tools/hosts/vst3_plug_frame.h"

namespace morvane_tool {

// Host-side objects live in the host's members or on its stack; their
// lifetime is the host's business, so their reference counts are a formality.
template <class I>
class HostObject : public I {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (!obj) return Steinberg::kInvalidArgument;
        if (Steinberg::FUnknownPrivate::iidEqual(iid, I::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = static_cast<I*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The library inside a ".vst3" bundle for this machine; any other path is
// taken to name the library itself.
std::string vst3_library_path(const std::string& path);

// A VST3 module opened the way a Linux host opens it: dlopen, ModuleEntry,
// GetPluginFactory. Releases the factory and calls ModuleExit when it goes.
class Vst3Module {
public:
    explicit Vst3Module(const std::string& path);   // a bundle or a library; throws HostError
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    Steinberg::IPluginFactory& factory() const { return *factory_; }
    const std::string& path() const { return path_; }
    // The first class of category "Audio Module Class"; throws HostError when none.
    Steinberg::PClassInfo audio_class() const;

private:
    std::string path_;
    std::unique_ptr<platform::SharedLibrary> library_;
    bool (*exit_)() = nullptr;
    Steinberg::IPluginFactory* factory_ = nullptr;
};

// Records what a plug-in tells its host about edits and restarts.
class ComponentHandler final : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2 {
public:
    struct Edit {
        enum Kind : std::uint8_t { Begin, Perform, End } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kResultOk; }

    std::vector<Edit> edits;
    std::vector<Steinberg::int32> restarts;
    int dirty_marks = 0;
};

// The host application handed to initialize.
class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication> {
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override;
};

// A growable byte stream for states.
class MemoryStream final : public HostObject<Steinberg::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 count, Steinberg::int32* done) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 count, Steinberg::int32* done) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The events of one block.
class EventList final : public HostObject<Steinberg::Vst::IEventList> {
public:
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    void note_on(Steinberg::int32 offset, Steinberg::int16 channel, Steinberg::int16 pitch, float velocity);
    void note_off(Steinberg::int32 offset, Steinberg::int16 channel, Steinberg::int16 pitch);

    std::vector<Steinberg::Vst::Event> events;
};

// The parameter changes of one block: one queue per parameter, points in
// the order they were added.
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges> {
public:
    class Queue final : public HostObject<Steinberg::Vst::IParamValueQueue> {
    public:
        explicit Queue(Steinberg::Vst::ParamID id) : id_(id) {}
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                               Steinberg::int32& index) override;

        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;

    private:
        Steinberg::Vst::ParamID id_;
    };

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(queues_.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    void add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
    void clear() { queues_.clear(); }

private:
    std::vector<std::unique_ptr<Queue>> queues_;
};

// One instance of a module's audio class, driven as a host drives it. The
// plug-in must be a single component that is also its edit controller.
class Vst3Instance {
public:
    Vst3Instance(const Vst3Module& module, const std::string& label);   // throws HostError
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    Steinberg::Vst::IComponent& component() const { return *component_; }
    Steinberg::Vst::IAudioProcessor& processor() const { return *processor_; }
    Steinberg::Vst::IEditController& controller() const { return *controller_; }
    // The MIDI controller mapping; null when the plug-in has none.
    Steinberg::Vst::IMidiMapping* midi_mapping() const { return midi_mapping_; }

    std::vector<Steinberg::Vst::ParameterInfo> parameter_infos() const;
    // The plug-in's text for a normalised value; empty when it has none.
    std::string value_text(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) const;
    // Loads a saved state; false when the plug-in refuses it.
    bool load_state(const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> save_state() const;

    // setBusArrangements, setupProcessing, setActive (true), setProcessing (true); throws HostError.
    void activate(double rate, Steinberg::int32 max_frames, Steinberg::int32 sample_size = Steinberg::Vst::kSample32,
                  Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    void deactivate();
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) const { return processor_->process(data); }

    // The editor view attached inside the X11 window parent, with frame as
    // its frame, told the host's content scale first when there is one (1.0
    // is 100 %, through IPlugViewContentScaleSupport); throws HostError.
    void open_editor(unsigned long parent, std::optional<double> scale = std::nullopt);
    // The open view's size (getSize), or nothing.
    std::optional<Steinberg::ViewRect> editor_size() const;
    // Gives the open view a size as a host that resizes it does:
    // checkSizeConstraint, then onSize with the size it settled on; false
    // when the view cannot be resized or refuses.
    bool set_editor_size(Steinberg::int32 width, Steinberg::int32 height) const;
    // Removes and releases the view; harmless when none is open.
    void close_editor();
    Steinberg::IPlugView* view() const { return view_; }

    ComponentHandler handler;
    // The loop and the frame (with its run loop) the editor's view is driven by.
    HostLoop loop;
    PlugFrame frame{loop};

private:
    HostApplication application_;
    Steinberg::Vst::IComponent* component_ = nullptr;
    Steinberg::Vst::IAudioProcessor* processor_ = nullptr;
    Steinberg::Vst::IEditController* controller_ = nullptr;
    Steinberg::Vst::IMidiMapping* midi_mapping_ = nullptr;
    Steinberg::IPlugView* view_ = nullptr;
    bool active_ = false;
};

// The bundle a tool uses when none is named: the installed one, else the
// one in the build tree.
std::string default_vst3_path();

} // namespace morvane_tool
