#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <base/source/fobject.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "framework/chunk/state_chunk.h"
#include "framework/host.h"
#include "framework/params/parameter.h"
#include "framework/vst3/vst3_streams.h"
#include "framework/vst3/vst3_text.h"

namespace qor::vst3 {

// Parameters the adapter adds after the core's: MIDI controllers a VST3 host
// can only deliver as parameter changes.
inline constexpr Steinberg::Vst::ParamID kPitchWheelId = 0x4000;
inline constexpr Steinberg::Vst::ParamID kModWheelId = 0x4001;
inline constexpr Steinberg::Vst::ParamID kChannelPressureId = 0x4002;

struct ControllerParameter {
    Steinberg::Vst::ParamID id;
    const char* title;
    double default_normalized;   // the wheel rests in its centre
};
inline constexpr std::array<ControllerParameter, 3> kControllerParameters{{
    {kPitchWheelId, "Pitch Wheel", 0.5},
    {kModWheelId, "Mod Wheel", 0.0},
    {kChannelPressureId, "Ch Pressure", 0.0},
}};

namespace detail {

// IComponent and IEditController declare setState and getState with the same
// signature. These two layers give each interface its own overrider: the
// component carries the whole state, the controller has none of its own.
class ComponentLayer : public Steinberg::Vst::IComponent {
public:
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return set_component_state(state); }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return get_component_state(state); }

protected:
    virtual Steinberg::tresult set_component_state(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult get_component_state(Steinberg::IBStream* state) = 0;
};

class EditControllerLayer : public Steinberg::Vst::IEditController {
public:
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream*) final { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream*) final { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream*) final { return Steinberg::kNotImplemented; }
};

inline std::uint8_t to_7bit(double unit) {
    if (!(unit > 0.0)) return 0;   // not-a-number too
    return static_cast<std::uint8_t>(std::lround(std::min(unit, 1.0) * 127.0));
}

} // namespace detail

// Presents a plug-in core P to a VST3 host as one object that is component,
// audio processor and edit controller at once. Reference counted by FObject;
// the object is the core's IHost.
template <class P>
class Plugin : public Steinberg::FObject,
               public Steinberg::Vst::IConnectionPoint,
               public detail::EditControllerLayer,
               public Steinberg::Vst::IEditController2,
               public Steinberg::Vst::IMidiMapping,
               public detail::ComponentLayer,
               public Steinberg::Vst::IAudioProcessor,
               public Steinberg::Vst::IProcessContextRequirements,
               public qor::IHost {
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    // Reference count 1; every setting of the core reaches its engine once.
    Plugin() : core(*this) {
        output_buses_.push_back({"Main Out", 8, true});
        for (qor::Parameter* param : core.parameters()) id_table_.emplace_back(param->id, param);
        std::sort(id_table_.begin(), id_table_.end());
        core.push_all_settings();
    }
    ~Plugin() override {
        if (component_handler2_) component_handler2_->release();
        if (component_handler_) component_handler_->release();
        if (peer_) peer_->release();
        if (host_context_) host_context_->release();
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    OBJ_METHODS(Plugin, FObject)
    REFCOUNT_METHODS(FObject)

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        if (!obj) return kInvalidArgument;
        QUERY_INTERFACE(iid, obj, IPluginBase::iid, IComponent)
        QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
        QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
        QUERY_INTERFACE(iid, obj, IProcessContextRequirements::iid, IProcessContextRequirements)
        QUERY_INTERFACE(iid, obj, IEditController::iid, IEditController)
        QUERY_INTERFACE(iid, obj, IEditController2::iid, IEditController2)
        QUERY_INTERFACE(iid, obj, IMidiMapping::iid, IMidiMapping)
        QUERY_INTERFACE(iid, obj, IConnectionPoint::iid, IConnectionPoint)
        return FObject::queryInterface(iid, obj);
    }

    // ---- IPluginBase

    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override {
        if (host_context_) return Steinberg::kResultFalse;
        host_context_ = context;
        if (host_context_) host_context_->addRef();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API terminate() override {
        if (component_handler2_) component_handler2_->release();
        if (component_handler_) component_handler_->release();
        component_handler2_ = nullptr;
        component_handler_ = nullptr;
        if (host_context_) host_context_->release();
        host_context_ = nullptr;
        if (peer_) {
            Steinberg::Vst::IConnectionPoint* peer = std::exchange(peer_, nullptr);
            peer->disconnect(this);
            peer->release();
        }
        return Steinberg::kResultOk;
    }

    // ---- IComponent

    tresult PLUGIN_API getControllerClassId(Steinberg::TUID) override { return Steinberg::kNotImplemented; }
    tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode) override { return Steinberg::kNotImplemented; }

    int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override {
        if (type == Steinberg::Vst::kEvent) return dir == Steinberg::Vst::kInput ? 1 : 0;
        if (type == Steinberg::Vst::kAudio && (dir == Steinberg::Vst::kInput || dir == Steinberg::Vst::kOutput))
            return static_cast<int32>(buses(dir).size());
        return 0;
    }

    tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                  Steinberg::Vst::BusInfo& info) override {
        using namespace Steinberg::Vst;
        if (type == kEvent) {
            if (dir != kInput || index != 0) return Steinberg::kInvalidArgument;
            info.mediaType = kEvent;
            info.direction = kInput;
            info.channelCount = 1;
            widen("Events In", info.name, 128);
            info.busType = kMain;
            info.flags = BusInfo::kDefaultActive;
            return Steinberg::kResultOk;
        }
        if (type != kAudio) return Steinberg::kResultFalse;
        const Bus* bus = find_bus(dir, index);
        if (!bus) return Steinberg::kInvalidArgument;
        info.mediaType = kAudio;
        info.direction = dir;
        info.channelCount = 2;
        widen(std::string_view(bus->name, static_cast<std::size_t>(bus->name_length)), info.name, 128);
        info.busType = kMain;
        info.flags = BusInfo::kDefaultActive;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override {
        return Steinberg::kNotImplemented;
    }

    tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                   Steinberg::TBool state) override {
        using namespace Steinberg::Vst;
        if (type == kEvent) return dir == kInput && index == 0 ? Steinberg::kResultOk : Steinberg::kInvalidArgument;
        if (type != kAudio) return Steinberg::kResultFalse;
        Bus* bus = find_bus(dir, index);
        if (!bus) return Steinberg::kInvalidArgument;
        bus->active = state != 0;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setActive(Steinberg::TBool state) override {
        try {
            if (state) core.reset();
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    // ---- IAudioProcessor

    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement*, int32 num_ins,
                                          Steinberg::Vst::SpeakerArrangement* outputs, int32 num_outs) override {
        if (num_ins < 0 || num_outs < 0) return Steinberg::kInvalidArgument;
        if (num_ins > 0 || num_outs > 1) return Steinberg::kResultFalse;
        if (num_outs == 1 && !outputs) return Steinberg::kInvalidArgument;
        // The core renders exactly two channels; any other layout would
        // be accepted only to be left silent.
        if (num_outs == 1 && outputs[0] != Steinberg::Vst::SpeakerArr::kStereo) return Steinberg::kResultFalse;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                         Steinberg::Vst::SpeakerArrangement& arrangement) override {
        if (dir != Steinberg::Vst::kOutput || index != 0) return Steinberg::kResultFalse;
        arrangement = Steinberg::Vst::SpeakerArr::kStereo;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API canProcessSampleSize(int32 size) override {
        return size == Steinberg::Vst::kSample32 || size == Steinberg::Vst::kSample64 ? Steinberg::kResultOk
                                                                                      : Steinberg::kResultFalse;
    }

    uint32 PLUGIN_API getLatencySamples() override { return static_cast<uint32>(latency_); }

    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override {
        try {
            if (canProcessSampleSize(setup.symbolicSampleSize) != Steinberg::kResultOk) return Steinberg::kResultFalse;
            if (!(setup.sampleRate >= 1.0 && setup.sampleRate < 1e7)) return Steinberg::kResultFalse;
            core.set_sample_rate(std::trunc(setup.sampleRate));
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    tresult PLUGIN_API setProcessing(Steinberg::TBool) override { return Steinberg::kNotImplemented; }

    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override {
        try {
            using namespace Steinberg::Vst;
            core.clear_events();
            read_parameter_changes(data.inputParameterChanges);

            AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
            const bool wide = data.symbolicSampleSize == kSample64;
            const bool renderable = out && out->numChannels >= 2 && data.numSamples >= 0 &&
                                    (wide ? has_channels(out->channelBuffers64)
                                          : data.symbolicSampleSize == kSample32 && has_channels(out->channelBuffers32));
            if (!renderable) {
                core.apply_pending();   // editor changes still reach the engine
                return Steinberg::kResultOk;
            }
            read_events(data.inputEvents);
            read_transport(data.processContext);
            const auto frames = static_cast<std::uint32_t>(data.numSamples);
            if (wide)
                render<double>(*out, out->channelBuffers64, frames);
            else
                render<float>(*out, out->channelBuffers32, frames);
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // ---- IProcessContextRequirements

    uint32 PLUGIN_API getProcessContextRequirements() override {
        using R = Steinberg::Vst::IProcessContextRequirements::Flags;
        return R::kNeedTransportState | R::kNeedTempo | R::kNeedProjectTimeMusic | R::kNeedContinousTimeSamples;
    }

    // ---- IEditController

    int32 PLUGIN_API getParameterCount() override {
        return static_cast<int32>(core.parameters().size() + kControllerParameters.size());
    }

    tresult PLUGIN_API getParameterInfo(int32 index, Steinberg::Vst::ParameterInfo& info) override {
        using Steinberg::Vst::ParameterInfo;
        const auto params = core.parameters();
        if (index < 0) return Steinberg::kResultFalse;
        const auto i = static_cast<std::size_t>(index);
        if (i < params.size()) {
            const qor::Parameter& p = *params[i];
            info.id = p.id;
            widen(p.name, info.title, 128, 127);
            widen(p.name, info.shortTitle, 128, 127);
            widen(p.unit, info.units, 128);
            info.stepCount = 0;
            // The real default, so that a host's reset goes where the sound starts.
            info.defaultNormalizedValue = (static_cast<double>(p.default_value) - p.min) / (static_cast<double>(p.max) - p.min);
            info.unitId = 0;   // the root unit
            info.flags = (p.automatable ? ParameterInfo::kCanAutomate : 0) | (p.step_kind == 2 ? ParameterInfo::kIsList : 0);
            return Steinberg::kResultOk;
        }
        if (i - params.size() >= kControllerParameters.size()) return Steinberg::kResultFalse;
        const ControllerParameter& c = kControllerParameters[i - params.size()];
        info.id = c.id;
        widen(c.title, info.title, 128);
        widen(c.title, info.shortTitle, 128);
        info.units[0] = 0;
        info.stepCount = 0;
        info.defaultNormalizedValue = c.default_normalized;
        info.unitId = 0;   // the root unit
        info.flags = ParameterInfo::kCanAutomate;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized,
                                             Steinberg::Vst::String128 string) override {
        try {
            const qor::Parameter* p = find(id);
            if (!p) return Steinberg::kResultFalse;
            if (!string || std::isnan(normalized)) return Steinberg::kInvalidArgument;
            const std::string text = p->text(p->to_display(plain_value(*p, std::clamp(normalized, 0.0, 1.0))), false);
            widen(text, string, 128, 63);
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& normalized) override {
        try {
            const qor::Parameter* p = find(id);
            if (!p) return Steinberg::kResultFalse;
            if (!string) return Steinberg::kInvalidArgument;
            const std::string text = narrow(string, 63);
            float internal = 0.0f;
            if (!p->value_from_text(text.c_str(), text.size(), internal) || std::isnan(internal))
                return Steinberg::kResultFalse;
            normalized = to_normalized(*p, internal);
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override {
        const qor::Parameter* p = find(id);
        if (!p || std::isnan(normalized)) return 0.0;
        return p->to_display(plain_value(*p, std::clamp(normalized, 0.0, 1.0)));
    }

    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override {
        const qor::Parameter* p = find(id);
        if (!p) return 0.0;
        const float internal = p->from_display(static_cast<float>(plain));
        return std::isnan(internal) ? 0.0 : to_normalized(*p, internal);
    }

    ParamValue PLUGIN_API getParamNormalized(ParamID id) override {
        const qor::Parameter* p = find(id);
        return p ? normalized_of(*p) : 0.0;
    }

    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue normalized) override {
        try {
            qor::Parameter* p = find(id);
            if (!p || std::isnan(normalized)) return Steinberg::kResultFalse;
            const float before = p->get();
            p->set(plain_value(*p, normalized));
            const float after = p->get();
            if (after != before || std::isnan(before)) {
                // Applied by the audio thread at its next block, so the engine is
                // only ever changed between two engine blocks.
                core.queue_key(p->id);
                parameter_changed(p->id);
            }
            return Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override {
        if (handler == component_handler_) return Steinberg::kResultOk;
        if (component_handler_) component_handler_->release();
        if (component_handler2_) component_handler2_->release();
        component_handler2_ = nullptr;
        component_handler_ = handler;
        if (handler) {
            handler->addRef();
            void* second = nullptr;
            if (handler->queryInterface(Steinberg::Vst::IComponentHandler2::iid, &second) == Steinberg::kResultOk)
                component_handler2_ = static_cast<Steinberg::Vst::IComponentHandler2*>(second);
        }
        return Steinberg::kResultOk;
    }

    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override {
        return name ? create_view(name) : nullptr;
    }

    // ---- IEditController2

    tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API openHelp(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API openAboutBox(Steinberg::TBool) override { return Steinberg::kResultFalse; }

    // ---- IMidiMapping

    tresult PLUGIN_API getMidiControllerAssignment(int32, Steinberg::int16, Steinberg::Vst::CtrlNumber controller,
                                                   ParamID& id) override {
        switch (controller) {
        case Steinberg::Vst::kCtrlModWheel: id = kModWheelId; return Steinberg::kResultOk;
        case Steinberg::Vst::kAfterTouch: id = kChannelPressureId; return Steinberg::kResultOk;
        case Steinberg::Vst::kPitchBend: id = kPitchWheelId; return Steinberg::kResultOk;
        default: return Steinberg::kResultFalse;
        }
    }

    // ---- IConnectionPoint

    tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override {
        if (!other) return Steinberg::kInvalidArgument;
        if (peer_) return Steinberg::kResultFalse;
        peer_ = other;
        peer_->addRef();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override {
        if (!other || other != peer_) return Steinberg::kResultFalse;
        std::exchange(peer_, nullptr)->release();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override {
        try {
            if (!message) return Steinberg::kInvalidArgument;
            const char* id = message->getMessageID();
            if (!id || std::strcmp(id, "TextMessage") != 0) return Steinberg::kResultFalse;
            Steinberg::Vst::TChar text[128] = {};
            if (Steinberg::Vst::IAttributeList* attributes = message->getAttributes())
                if (attributes->getString("Text", text, sizeof text) != Steinberg::kResultOk) text[0] = 0;
            text[127] = 0;
            return text_message(narrow(text, 128));
        } catch (...) {
            return Steinberg::kInternalError;   // nothing throws across the interface
        }
    }

    // ---- qor::IHost

    void latency_changed(std::int32_t n) override {
        if (n == latency_) return;
        latency_ = n;
        if (component_handler_) component_handler_->restartComponent(Steinberg::Vst::kLatencyChanged);
    }
    void parameter_edited(qor::Parameter& p) override {
        if (!component_handler_) return;
        component_handler_->beginEdit(p.id);
        component_handler_->performEdit(p.id, normalized_of(p));
        component_handler_->endEdit(p.id);
    }
    qor::TransportInfo transport() override { return transport_; }
    void parameter_touched(std::uint32_t id) override {
        if (!component_handler_) return;
        component_handler_->beginEdit(id);
        component_handler_->endEdit(id);
    }
    void mark_dirty() override {
        if (component_handler2_) component_handler2_->setDirty(true);
    }

protected:
    // Hooks for the variant with an editor.
    virtual void parameter_changed(std::uint32_t) {}
    virtual void state_loaded() {}
    virtual Steinberg::IPlugView* create_view(std::string_view) { return nullptr; }
    // The text of a "TextMessage" from a connected peer; nothing reads it.
    virtual tresult text_message(const std::string&) { return Steinberg::kResultOk; }

    // ---- component state

    tresult set_component_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        try {
            IBStreamInputStream in(stream);
            core.apply_state(qor::chunk::read_state_chunk(in), false);
        } catch (...) {
            return Steinberg::kResultFalse;   // a malformed chunk or a state the core refuses
        }
        state_loaded();
        return Steinberg::kResultOk;
    }

    tresult get_component_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        try {
            qor::StateMap state;
            {
                std::lock_guard lock(core.command_lock());
                core.collect_state(state, false);
            }
            std::vector<std::uint8_t> bytes;
            qor::VectorOutputStream buffer(bytes);
            qor::chunk::write_state_chunk(buffer, state);
            // The magic number in a write of its own, then the rest.
            IBStreamOutputStream out(stream);
            out.write(bytes.data(), 4);
            out.write(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
            return out.failed() ? Steinberg::kResultFalse : Steinberg::kResultOk;
        } catch (...) {
            return Steinberg::kResultFalse;
        }
    }

private:
    struct Bus {
        const char* name;
        std::int32_t name_length;
        bool active;
    };

    std::vector<Bus>& buses(Steinberg::Vst::BusDirection dir) {
        return dir == Steinberg::Vst::kInput ? input_buses_ : output_buses_;
    }
    Bus* find_bus(Steinberg::Vst::BusDirection dir, int32 index) {
        if (dir != Steinberg::Vst::kInput && dir != Steinberg::Vst::kOutput) return nullptr;
        std::vector<Bus>& list = buses(dir);
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)]
                                                                           : nullptr;
    }

    qor::Parameter* find(ParamID id) const {
        const auto it = std::lower_bound(id_table_.begin(), id_table_.end(), id,
                                         [](const auto& entry, ParamID v) { return entry.first < v; });
        return it != id_table_.end() && it->first == id ? it->second : nullptr;
    }

    static double normalized_of(const qor::Parameter& p) {
        return (static_cast<double>(p.get()) - p.min) / (static_cast<double>(p.max) - p.min);
    }
    static float plain_value(const qor::Parameter& p, double normalized) {
        return static_cast<float>(p.min + (static_cast<double>(p.max) - p.min) * normalized);
    }
    // Normalised values stay inside [0, 1], as VST3 hosts require.
    static double to_normalized(const qor::Parameter& p, float internal) {
        return std::clamp((static_cast<double>(internal) - p.min) / (static_cast<double>(p.max) - p.min), 0.0, 1.0);
    }

    template <class T> static bool has_channels(T** channels) { return channels && channels[0] && channels[1]; }

    // ---- processing

    // Only the last point of each queue counts: the value the parameter ends the block with.
    void read_parameter_changes(Steinberg::Vst::IParameterChanges* changes) {
        using qor::Event;
        using qor::EventType;
        if (!changes) return;
        const int32 count = changes->getParameterCount();
        for (int32 i = 0; i < count; ++i) {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(i);
            if (!queue) continue;
            const int32 points = queue->getPointCount();
            int32 offset = 0;
            ParamValue value = 0.0;
            if (points <= 0 || queue->getPoint(points - 1, offset, value) != Steinberg::kResultOk || std::isnan(value))
                continue;
            value = std::clamp(value, 0.0, 1.0);
            const auto time = static_cast<std::uint32_t>(std::max<int32>(offset, 0));
            switch (const ParamID id = queue->getParameterId()) {
            case kChannelPressureId:
                core.push_event(Event::with_value(time, EventType::ChannelPressure, static_cast<float>(value)));
                break;
            case kModWheelId:
                core.push_event(Event::with_value(time, EventType::ModWheel, static_cast<float>(value)));
                break;
            case kPitchWheelId:
                core.push_event(Event::with_value(time, EventType::PitchBend, static_cast<float>(value * 2.0 - 1.0)));
                break;
            default: {
                qor::Parameter* p = find(id);
                if (!p) break;
                const float before = p->get();
                p->set(plain_value(*p, value));
                const float after = p->get();
                if (after != before || std::isnan(before)) {
                    core.apply(p->id);
                    parameter_changed(p->id);
                }
                break;
            }
            }
        }
    }

    void read_events(Steinberg::Vst::IEventList* list) {
        using Steinberg::Vst::Event;
        if (!list) return;
        const int32 count = list->getEventCount();
        for (int32 i = 0; i < count; ++i) {
            Event e{};
            if (list->getEvent(i, e) != Steinberg::kResultOk) continue;
            const auto time = static_cast<std::uint32_t>(std::max<int32>(e.sampleOffset, 0));
            switch (e.type) {
            case Event::kNoteOnEvent:
                if (e.noteOn.pitch < 0) break;   // names no key
                core.push_event(qor::Event::note_on(time, key_of(e.noteOn.pitch), detail::to_7bit(e.noteOn.velocity)));
                break;
            case Event::kNoteOffEvent:
                if (e.noteOff.pitch < 0) break;
                core.push_event(qor::Event::note_off(time, key_of(e.noteOff.pitch)));
                break;
            case Event::kPolyPressureEvent:
                if (e.polyPressure.pitch < 0) break;
                core.push_event(qor::Event::with_bytes(time, qor::EventType::PolyPressure, key_of(e.polyPressure.pitch),
                                                       detail::to_7bit(e.polyPressure.pressure)));
                break;
            default: break;
            }
        }
    }

    static std::uint8_t key_of(Steinberg::int16 pitch) { return static_cast<std::uint8_t>(std::min<int>(pitch, 127)); }

    void read_transport(const Steinberg::Vst::ProcessContext* context) {
        using Steinberg::Vst::ProcessContext;
        transport_ = {};
        if (!context) return;
        transport_.playing = (context->state & ProcessContext::kPlaying) != 0;
        transport_.position_samples = static_cast<std::uint32_t>(static_cast<std::uint64_t>(context->projectTimeSamples));
        if (context->state & ProcessContext::kProjectTimeMusicValid) {
            transport_.beats_valid = true;
            transport_.position_beats = context->projectTimeMusic;
        }
        if (context->state & ProcessContext::kTempoValid) {
            transport_.tempo_valid = true;
            transport_.tempo = static_cast<float>(context->tempo);
        }
    }

    template <class T> void render(Steinberg::Vst::AudioBusBuffers& out, T** channels, std::uint32_t frames) {
        qor::AudioBus<T> bus{false, channels, 2};
        core.template process<T>({}, std::span<qor::AudioBus<T>>(&bus, 1), frames);
        if (bus.silent) {
            for (int32 c = 0; c < out.numChannels; ++c)
                if (channels[c]) std::fill(channels[c], channels[c] + frames, T(0));
            out.silenceFlags = 3;
        } else {
            out.silenceFlags = 0;
        }
    }

    Steinberg::FUnknown* host_context_ = nullptr;
    Steinberg::Vst::IConnectionPoint* peer_ = nullptr;
    std::vector<Bus> input_buses_;
    std::vector<Bus> output_buses_;
    Steinberg::Vst::IComponentHandler* component_handler_ = nullptr;
    Steinberg::Vst::IComponentHandler2* component_handler2_ = nullptr;
    std::int32_t latency_ = 0;
    qor::TransportInfo transport_{};
    std::vector<std::pair<std::uint32_t, qor::Parameter*>> id_table_;

public:
    P core;
};

// The variant a host gets: the editor view attaches here through the hooks
// of Plugin. Until the editor exists, createView answers null.
template <class P>
class PluginWithEditor : public Plugin<P> {
public:
    using Plugin<P>::Plugin;
};

} // namespace qor::vst3
