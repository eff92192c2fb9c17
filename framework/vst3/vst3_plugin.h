/*
 * Translates a VST3 host's calls into operations on a plug-in core, and the core's answers back
 * into VST3 types. Values set outside processing wait in the shared adapter state or the
 * controller values; the process call collects them, adds the block's automation, notes and
 * transport, and then renders. State travels on two paths, one for the sound and one for the
 * controller parameters, kept apart by two small base layers. In the other direction, the core
 * reports edits and loads through its host interface, which passes them to the component handler
 * if one is set.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

#include "framework/adapter/adapter_core.h"
#include "framework/host.h"
#include "framework/params/parameter.h"
#include "framework/vst3/vst3_controller_parameters.h"
#include "framework/vst3/vst3_controller_state.h"
#include "framework/vst3/vst3_streams.h"
#include "framework/vst3/vst3_text.h"

namespace qor::vst3 {

namespace detail {

// IComponent and IEditController declare setState and getState with the same
// signature. These two layers give each interface its own overrider: the
// component's state carries the sound, the controller's the values of the
// controller parameters.
class ComponentLayer : public Steinberg::Vst::IComponent {
public:
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return set_component_state(state); }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return get_component_state(state); }

protected:
    // Named differently from the hooks of EditControllerLayer, so that one class deriving from
    // both layers can override each separately.
    virtual Steinberg::tresult set_component_state(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult get_component_state(Steinberg::IBStream* state) = 0;
};

class EditControllerLayer : public Steinberg::Vst::IEditController {
public:
    // The controller is the component: the component's own setState has
    // loaded that state already.
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) final {
        // The stream is not read, so its position does not move; null is the one input refused.
        return state ? Steinberg::kResultOk : Steinberg::kInvalidArgument;
    }
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return set_controller_state(state); }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return get_controller_state(state); }

protected:
    virtual Steinberg::tresult set_controller_state(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult get_controller_state(Steinberg::IBStream* state) = 0;
};

} // namespace detail

// Presents a plug-in core P to a VST3 host as one object that is component,
// audio processor and edit controller at once. Reference counted by FObject;
// the object is the core's IHost. No exception crosses the interface: a call
// that fails inside answers kInternalError, a state call kResultFalse.
template <adapter::AdaptablePlugin P>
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
        // The single output bus, active from the start. The 8 is the length of the name without
        // its terminator. No input bus is added, so the host sees an instrument without audio
        // input.
        output_buses_.push_back({"Main Out", 8, true});
        core.push_all_settings();
    }
    // Drops the references still held when the host lets go without calling terminate; terminate
    // nulls each pointer it releases, so nothing is released twice.
    ~Plugin() override {
        if (component_handler2_) component_handler2_->release();
        if (component_handler_) component_handler_->release();
        if (peer_) peer_->release();
        if (host_context_) host_context_->release();
    }
    // A copy would hold the same host pointers without references of its own and release them a
    // second time.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Each interface base declares its own addRef and release. The second macro overrides them all
    // with FObject's one count, so a reference taken through one interface may be released through
    // another.
    OBJ_METHODS(Plugin, FObject)
    REFCOUNT_METHODS(FObject)

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        // Checked first, because a match below writes through obj.
        if (!obj) return kInvalidArgument;
        // IPluginBase is a base of both IComponent and IEditController, so a cast straight to it
        // would be ambiguous; the component's one is handed out. A match adds a reference for the
        // caller. FUnknown is left to FObject, which gives the object one identity whichever
        // interface is asked.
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
        // host_context_ doubles as the mark of being initialised: a second call fails until
        // terminate clears it. A null context is accepted but leaves no mark, so a later call may
        // still supply one.
        if (host_context_) return Steinberg::kResultFalse;
        host_context_ = context;
        if (host_context_) host_context_->addRef();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API terminate() override {
        // Two separate references, although both usually lead to the same host object: one comes
        // from addRef and the other from queryInterface in setComponentHandler.
        if (component_handler2_) component_handler2_->release();
        if (component_handler_) component_handler_->release();
        // Cleared so that the destructor does not release them again, and so that
        // parameter_edited, mark_dirty and values_changed, which test these pointers, no longer
        // call the host.
        component_handler2_ = nullptr;
        component_handler_ = nullptr;
        if (host_context_) host_context_->release();
        host_context_ = nullptr;
        if (peer_) {
            // peer_ is emptied before the peer is told. If the peer answers by calling disconnect
            // on this object, that call finds no match and returns kResultFalse, instead of
            // releasing the reference that is released here.
            Steinberg::Vst::IConnectionPoint* peer = std::exchange(peer_, nullptr);
            peer->disconnect(this);
            peer->release();
        }
        return Steinberg::kResultOk;
    }

    // ---- IComponent

    tresult PLUGIN_API getControllerClassId(Steinberg::TUID) override { return Steinberg::kNotImplemented; }
    tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode) override { return Steinberg::kNotImplemented; }

    // Events have one input and no output; audio counts come from the bus lists, which gives 0
    // inputs and 1 output. The direction is tested here because buses() takes whatever is not
    // kInput for an output.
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
            // One channel is enough, since read_events does not look at the channel of a note.
            info.channelCount = 1;
            widen("Events In", info.name, 128);
            info.busType = kMain;
            info.flags = BusInfo::kDefaultActive;
            return Steinberg::kResultOk;
        }
        if (type != kAudio) return Steinberg::kResultFalse;
        // Covers a wrong direction as well as an index outside the list, so the input direction,
        // whose list is empty, ends in kInvalidArgument.
        const Bus* bus = find_bus(dir, index);
        if (!bus) return Steinberg::kInvalidArgument;
        info.mediaType = kAudio;
        info.direction = dir;
        // Stereo, in step with getBusArrangement and with the one layout setBusArrangements
        // accepts; a change here has to be made in all three.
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
        // The answer confirms that the bus exists, but its state is not stored: read_events
        // delivers notes whether or not the host has activated the event bus.
        if (type == kEvent) return dir == kInput && index == 0 ? Steinberg::kResultOk : Steinberg::kInvalidArgument;
        if (type != kAudio) return Steinberg::kResultFalse;
        Bus* bus = find_bus(dir, index);
        if (!bus) return Steinberg::kInvalidArgument;
        bus->active = state != 0;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setActive(Steinberg::TBool state) override {
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            // Activation starts the core afresh, while deactivation leaves it as it is. A core
            // that throws here gives kInternalError.
            if (state) core.reset();
            return Steinberg::kResultOk;
        });
    }

    // ---- IAudioProcessor

    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement*, int32 num_ins,
                                          Steinberg::Vst::SpeakerArrangement* outputs, int32 num_outs) override {
        // Malformed counts are an invalid argument, whereas a well-formed layout that is not
        // supported gets kResultFalse. The null check has to precede the reading of outputs[0]
        // below. No inputs with one stereo output passes, and so does a request with no buses at
        // all.
        if (num_ins < 0 || num_outs < 0) return Steinberg::kInvalidArgument;
        if (num_ins > 0 || num_outs > 1) return Steinberg::kResultFalse;
        if (num_outs == 1 && !outputs) return Steinberg::kInvalidArgument;
        // The core renders exactly two channels; any other layout would
        // be accepted only to be left silent.
        if (num_outs == 1 && outputs[0] != Steinberg::Vst::SpeakerArr::kStereo) return Steinberg::kResultFalse;
        // Nothing is stored: with a single possible layout, accepting it changes nothing.
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                         Steinberg::Vst::SpeakerArrangement& arrangement) override {
        if (dir != Steinberg::Vst::kOutput || index != 0) return Steinberg::kResultFalse;
        arrangement = Steinberg::Vst::SpeakerArr::kStereo;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API canProcessSampleSize(int32 size) override {
        // Both widths are rendered from the host's own buffers; run chooses between them for each
        // block by the block's own symbolicSampleSize.
        return size == Steinberg::Vst::kSample32 || size == Steinberg::Vst::kSample64 ? Steinberg::kResultOk
                                                                                      : Steinberg::kResultFalse;
    }

    // The sound has no latency.
    uint32 PLUGIN_API getLatencySamples() override { return 0; }

    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override {
        if (canProcessSampleSize(setup.symbolicSampleSize) != Steinberg::kResultOk) return Steinberg::kResultFalse;
        // Written as a negated range so that NaN is refused too: each comparison with NaN is
        // false, and the negation turns that into a refusal. A rate of 0.5 fails, and so does 1e7
        // itself.
        if (!(setup.sampleRate >= 1.0 && setup.sampleRate < 1e7)) return Steinberg::kResultFalse;
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            // The core gets whole rates: 44100.5 becomes 44100. The lower bound of 1.0 above means
            // truncation cannot produce 0.
            core.set_sample_rate(std::trunc(setup.sampleRate));
            return Steinberg::kResultOk;
        });
    }

    tresult PLUGIN_API setProcessing(Steinberg::TBool) override { return Steinberg::kNotImplemented; }

    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override {
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult { return run(data); });
    }

    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // ---- IProcessContextRequirements

    uint32 PLUGIN_API getProcessContextRequirements() override {
        using R = Steinberg::Vst::IProcessContextRequirements::Flags;
        return R::kNeedTransportState | R::kNeedTempo | R::kNeedProjectTimeMusic | R::kNeedContinousTimeSamples;
    }

    // ---- IEditController

    int32 PLUGIN_API getParameterCount() override {
        // The core's parameters come first and the controller parameters follow; getParameterInfo
        // relies on the same order.
        return static_cast<int32>(core.parameters().size() + kControllerParameters.size());
    }

    tresult PLUGIN_API getParameterInfo(int32 index, Steinberg::Vst::ParameterInfo& info) override {
        using Steinberg::Vst::ParameterInfo;
        const auto params = core.parameters();
        if (index < 0) return Steinberg::kResultFalse;
        const auto i = static_cast<std::size_t>(index);
        // With 100 core parameters, indices 0 to 99 are answered here and index 100 becomes entry
        // 0 of the controller table below.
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
        // The branch above has returned for smaller indices, so i is at least params.size() and
        // the unsigned subtraction cannot wrap.
        if (i - params.size() >= kControllerParameters.size()) return Steinberg::kResultFalse;
        const ControllerParameter& c = kControllerParameters[i - params.size()];
        info.id = c.id;
        widen(c.title, info.title, 128);
        widen(c.title, info.shortTitle, 128);
        // Controller parameters have no unit, so the text is ended at its first character instead
        // of leaving what the host's struct held.
        info.units[0] = 0;
        info.stepCount = 0;
        // Already normalised, so it needs none of the range conversion that a core parameter's
        // default goes through.
        info.defaultNormalizedValue = c.rest;
        info.unitId = 0;   // the root unit
        info.flags = ParameterInfo::kCanAutomate;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized,
                                             Steinberg::Vst::String128 string) override {
        const qor::Parameter* p = shared_.find(id);
        const ControllerParameter* c = controller_parameter(id);
        if (!p && !c) return Steinberg::kResultFalse;
        // NaN has no place in the range and would reach the text conversion, so it is refused
        // before any lookup of a value.
        if (!string || std::isnan(normalized)) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            // A core parameter's value passes from normalised to internal to display form before
            // it is turned into text. A controller's text is made straight from the normalised
            // value.
            const std::string text =
                p ? p->text(p->to_display(adapter::value_at(*p, normalized)), false) : controller_text(*c, normalized);
            widen(text, string, 128, 63);
            return Steinberg::kResultOk;
        });
    }

    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& normalized) override {
        const qor::Parameter* p = shared_.find(id);
        const ControllerParameter* c = controller_parameter(id);
        if (!p && !c) return Steinberg::kResultFalse;
        if (!string) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            // The same limit of 63 that getParamStringByValue gives to widen.
            const std::string text = narrow(string, 63);
            if (c) {
                const std::optional<double> n = controller_value_of_text(*c, text);
                if (!n) return Steinberg::kResultFalse;
                normalized = *n;
                return Steinberg::kResultOk;
            }
            // No controller matched, so the check at the top guarantees that p is set here. Text
            // that cannot be read, or that reads as NaN, leaves normalized untouched.
            float internal = 0.0f;
            if (!p->value_from_text(text.c_str(), text.size(), internal) || std::isnan(internal))
                return Steinberg::kResultFalse;
            normalized = adapter::normalized_at(*p, internal);
            return Steinberg::kResultOk;
        });
    }

    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override {
        // This call has no way to report an error, so NaN and unknown ids both answer 0.0.
        if (std::isnan(normalized)) return 0.0;
        if (const qor::Parameter* p = shared_.find(id)) return p->to_display(adapter::value_at(*p, normalized));
        // For a controller parameter the plain value is the normalised one, so both conversions
        // merely clamp: 1.2 gives 1.0.
        if (controller_parameter(id)) return std::clamp(normalized, 0.0, 1.0);
        return 0.0;
    }

    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override {
        if (const qor::Parameter* p = shared_.find(id)) {
            // The reverse of normalizedParamToPlain: from display to internal to normalised. The
            // NaN test is made on the converted value, so it also catches a conversion that fails
            // for an ordinary number.
            const float internal = p->from_display(static_cast<float>(plain));
            return std::isnan(internal) ? 0.0 : adapter::normalized_at(*p, internal);
        }
        if (controller_parameter(id) && !std::isnan(plain)) return std::clamp(plain, 0.0, 1.0);
        return 0.0;
    }

    ParamValue PLUGIN_API getParamNormalized(ParamID id) override {
        if (const qor::Parameter* p = shared_.find(id)) return adapter::normalized_of(*p);
        if (const ControllerParameter* c = controller_parameter(id)) return controllers_.current(*c);
        return 0.0;
    }

    // The host's main thread. A parameter's value is applied by the audio
    // thread at its next block, a controller's value becomes an event of that
    // block, so the engine only ever changes between two engine blocks.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue normalized) override {
        // Infinity is refused along with NaN; otherwise the clamp below would quietly turn it into
        // 0 or 1 for a controller.
        if (!std::isfinite(normalized)) return Steinberg::kResultFalse;
        if (const ControllerParameter* c = controller_parameter(id)) {
            controllers_.request(*c, std::clamp(normalized, 0.0, 1.0));
            return Steinberg::kResultOk;
        }
        qor::Parameter* p = shared_.find(id);
        if (!p) return Steinberg::kResultFalse;
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            // The hook runs when set_outside_processing returns true. It does nothing in this
            // class and lets a variant with an editor follow the change.
            if (shared_.set_outside_processing(*p, adapter::value_at(*p, normalized))) parameter_changed(p->id);
            return Steinberg::kResultOk;
        });
    }

    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override {
        // Besides saving work, this protects the handler: for the same pointer, the release below
        // could drop its last reference before addRef takes a new one.
        if (handler == component_handler_) return Steinberg::kResultOk;
        if (component_handler_) component_handler_->release();
        if (component_handler2_) component_handler2_->release();
        // Belongs to the previous handler. A new one need not offer the second interface, and
        // mark_dirty then does nothing.
        component_handler2_ = nullptr;
        component_handler_ = handler;
        if (handler) {
            handler->addRef();
            void* second = nullptr;
            // A successful queryInterface has already added the reference, so there is no addRef
            // here; it is released separately from the handler's own.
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
        // Bus and channel are ignored, so a controller maps to the same parameter on every
        // channel. The host then sends the wheel or pressure as changes of that parameter, and
        // read_parameter_changes turns them into events for the core.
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
        // One peer at a time: a second is refused until disconnect or terminate has let go of the
        // first.
        if (peer_) return Steinberg::kResultFalse;
        peer_ = other;
        peer_->addRef();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override {
        if (!other || other != peer_) return Steinberg::kResultFalse;
        // The member is cleared before the release, so a call that arrives while the peer lets go
        // already finds no connection.
        std::exchange(peer_, nullptr)->release();
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override {
        if (!message) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            const char* id = message->getMessageID();
            if (!id || std::strcmp(id, "TextMessage") != 0) return Steinberg::kResultFalse;
            // Zeroed, so a message without attributes goes on as an empty text instead of failing.
            // The getString call takes the size in bytes, which is 256 for 128 characters of 16
            // bits.
            Steinberg::Vst::TChar text[128] = {};
            if (Steinberg::Vst::IAttributeList* attributes = message->getAttributes())
                if (attributes->getString("Text", text, sizeof text) != Steinberg::kResultOk) text[0] = 0;
            // Guarantees an end for narrow, even if the attribute filled the whole buffer.
            text[127] = 0;
            return text_message(narrow(text, 128));
        });
    }

    // ---- qor::IHost

    void parameter_edited(qor::Parameter& p) override {
        if (!component_handler_) return;
        // Each edit goes out as a complete gesture, because VST3 expects performEdit to stand
        // between beginEdit and endEdit. The value sent is the one the parameter holds at this
        // moment.
        component_handler_->beginEdit(p.id);
        component_handler_->performEdit(p.id, adapter::normalized_of(p));
        component_handler_->endEdit(p.id);
    }
    // What read_transport stored last; a call that cannot render never gets as far as refreshing
    // it.
    qor::TransportInfo transport() override { return shared_.transport; }
    void mark_dirty() override {
        if (component_handler2_) component_handler2_->setDirty(true);
    }
    // After every load of a sound. The load resets the engine, whose voices
    // forget the channel pressure; the controller parameters keep their
    // values, so all three reach the engine again at the next block.
    void values_changed() override {
        for (const ControllerParameter& c : kControllerParameters) controllers_.request(c, controllers_.current(c));
        if (component_handler_) component_handler_->restartComponent(Steinberg::Vst::kParamValuesChanged);
    }

protected:
    // Hooks for the variant with an editor.
    virtual void parameter_changed(std::uint32_t) {}
    // Runs after a successful load and before values_changed, so an editor can catch up before the
    // host is told to read the values again.
    virtual void state_loaded() {}
    // createView has already turned away a null name, so the view is made from a real string.
    virtual Steinberg::IPlugView* create_view(std::string_view) { return nullptr; }
    // The text of a "TextMessage" from a connected peer; nothing reads it.
    virtual tresult text_message(const std::string&) { return Steinberg::kResultOk; }

    // ---- component state

    tresult set_component_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        IBStreamInputStream in(stream);
        // A failed load returns here, before the hook and before the host is told of new values.
        if (!shared_.load_state(in)) return Steinberg::kResultFalse;
        // The host reads the loaded values again; they are not edits to record.
        adapter::guarded([&] {
            state_loaded();
            values_changed();
        });
        // Success rests on load_state alone: the sound is loaded by now, so trouble in the
        // notifications above does not turn the answer into a failure.
        return Steinberg::kResultOk;
    }

    tresult get_component_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        IBStreamOutputStream out(stream);
        return shared_.save_state(out) ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    // ---- controller state

    // All or nothing. The values reach the engine at the next block, as
    // values the host sets do; the component's state leaves them alone, so
    // the host may restore the two states in either order.
    tresult set_controller_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kResultFalse, [&]() -> tresult {
            IBStreamInputStream in(stream);
            // The whole state is read and checked before the first request below, which is how a
            // bad stream leaves the present values alone.
            const std::optional<ControllerState> state = read_controller_state(in);
            if (!state) return Steinberg::kResultFalse;
            for (std::size_t i = 0; i < kControllerParameters.size(); ++i)
                controllers_.request(kControllerParameters[i], (*state)[i]);
            // This requests each controller's current value once more, so current has to answer
            // with the value just requested; if it still gave the old one, the restored state
            // would be overwritten here.
            values_changed();
            return Steinberg::kResultOk;
        });
    }

    tresult get_controller_state(Steinberg::IBStream* stream) override {
        if (!stream) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kResultFalse, [&]() -> tresult {
            IBStreamOutputStream out(stream);
            write_controller_state(out, controllers_);
            // The writer returns nothing, so the stream is asked afterwards whether a write
            // failed.
            return out.failed() ? Steinberg::kResultFalse : Steinberg::kResultOk;
        });
    }

private:
    struct Bus {
        // Not owned: the text must outlive the object, as the constructor's string literal does.
        const char* name;
        // Must match name, because getBusInfo builds its string from the pointer and this length
        // without looking for a terminator.
        std::int32_t name_length;
        bool active;
    };

    // Whatever is not kInput selects the outputs, so callers test the direction first, as
    // getBusCount and find_bus do.
    std::vector<Bus>& buses(Steinberg::Vst::BusDirection dir) {
        return dir == Steinberg::Vst::kInput ? input_buses_ : output_buses_;
    }
    // Null for an unknown direction or an index outside the list, negative ones included. The
    // result points into the vector and would not survive its growth; the lists are filled in the
    // constructor and keep their size from then on.
    Bus* find_bus(Steinberg::Vst::BusDirection dir, int32 index) {
        if (dir != Steinberg::Vst::kInput && dir != Steinberg::Vst::kOutput) return nullptr;
        std::vector<Bus>& list = buses(dir);
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)]
                                                                           : nullptr;
    }

    // Reads the first two entries of the pointer array, so the caller must know that there are at
    // least two channels; run tests numChannels before it calls this.
    template <class T> static bool has_channels(T** channels) { return channels && channels[0] && channels[1]; }

    // ---- processing

    tresult run(Steinberg::Vst::ProcessData& data) {
        using namespace Steinberg::Vst;
        AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
        const bool wide = data.symbolicSampleSize == kSample64;
        // VST3 hosts may call process without buffers just to hand over parameter changes, so
        // unusable output is an ordinary case and not an error. A block of zero samples with valid
        // stereo buffers still counts as renderable. The order matters, since each test guards the
        // pointers that the next one reads.
        const bool renderable = out && out->numChannels >= 2 && data.numSamples >= 0 &&
                                (wide ? has_channels(out->channelBuffers64)
                                      : data.symbolicSampleSize == kSample32 && has_channels(out->channelBuffers32));
        // The event list starts empty for each call; the steps below append to it.
        core.clear_events();
        // Controller values set since the last block come before this block's
        // own changes, which may supersede them; they wait for a block that renders.
        if (renderable) take_controller_requests();
        read_parameter_changes(data.inputParameterChanges);
        if (!renderable) {
            core.apply_pending();   // editor changes still reach the engine
            return Steinberg::kResultOk;
        }
        read_events(data.inputEvents);
        read_transport(data.processContext);
        // A negative count was ruled out by renderable, so the conversion cannot wrap.
        const auto frames = static_cast<std::uint32_t>(data.numSamples);
        const auto channels = static_cast<std::uint32_t>(out->numChannels);
        const bool silent = wide ? shared_.render(out->channelBuffers64, channels, frames)
                                 : shared_.render(out->channelBuffers32, channels, frames);
        // One bit per channel: 3 is binary 11 and marks channels 0 and 1 as silent, while 0 tells
        // the host that there is sound to pass on.
        out->silenceFlags = silent ? 3 : 0;
        return Steinberg::kResultOk;
    }

    // The controller values the host set from its main thread, as events at
    // the block's start.
    void take_controller_requests() {
        // A controller with no waiting request adds no event.
        for (const ControllerParameter& c : kControllerParameters)
            if (const std::optional<double> n = controllers_.take_request(c)) core.push_event(controller_event(c, 0, *n));
    }

    // Only the last point of each queue counts: the value the parameter ends the block with.
    void read_parameter_changes(Steinberg::Vst::IParameterChanges* changes) {
        if (!changes) return;
        const int32 count = changes->getParameterCount();
        for (int32 i = 0; i < count; ++i) {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(i);
            if (!queue) continue;
            const int32 points = queue->getPointCount();
            int32 offset = 0;
            ParamValue value = 0.0;
            // With points at offsets 0, 64 and 127 holding 0.2, 0.5 and 0.9, just 0.9 at offset
            // 127 is used. The count is tested first, so an empty queue never asks for point -1. A
            // failed read or a value that is not finite skips this queue and leaves the others to
            // be read.
            if (points <= 0 || queue->getPoint(points - 1, offset, value) != Steinberg::kResultOk ||
                !std::isfinite(value))
                continue;
            value = std::clamp(value, 0.0, 1.0);
            // A negative offset is moved to the block's start, since the cast would otherwise make
            // it a huge time. The time matters for controller events; a core parameter takes its
            // value without one.
            const auto time = static_cast<std::uint32_t>(std::max<int32>(offset, 0));
            const ParamID id = queue->getParameterId();
            if (const ControllerParameter* c = controller_parameter(id)) {
                // Both have to be told: the core gets the event, while controllers_ is what
                // getParamNormalized, the saved state and values_changed read from.
                controllers_.delivered(*c, value);
                core.push_event(controller_event(*c, time, value));
            } else if (qor::Parameter* p = shared_.find(id)) {
                // Here the hook runs within process, on the audio thread, whereas
                // setParamNormalized calls it from the main thread. An override has to suit both.
                if (shared_.automate(*p, adapter::value_at(*p, value))) parameter_changed(p->id);
            }
        }
    }

    void read_events(Steinberg::Vst::IEventList* list) {
        using Steinberg::Vst::Event;
        if (!list) return;
        const int32 count = list->getEventCount();
        for (int32 i = 0; i < count; ++i) {
            Event e{};
            // An event that cannot be fetched is skipped, and the rest of the list is still
            // delivered.
            if (list->getEvent(i, e) != Steinberg::kResultOk) continue;
            const auto time = static_cast<std::uint32_t>(std::max<int32>(e.sampleOffset, 0));
            switch (e.type) {
            case Event::kNoteOnEvent:
                // A pitch for which midi_key gives no key drops the event. Velocity, like pressure
                // below, arrives as a fraction from 0 to 1 and goes on in 7 bits.
                if (const auto key = adapter::midi_key(e.noteOn.pitch))
                    core.push_event(qor::Event::note_on(time, *key, adapter::to_7bit(e.noteOn.velocity)));
                break;
            case Event::kNoteOffEvent:
                // The release velocity is not passed on; the core learns the key and the time.
                if (const auto key = adapter::midi_key(e.noteOff.pitch)) core.push_event(qor::Event::note_off(time, *key));
                break;
            case Event::kPolyPressureEvent:
                if (const auto key = adapter::midi_key(e.polyPressure.pitch))
                    core.push_event(qor::Event::with_bytes(time, qor::EventType::PolyPressure, *key,
                                                           adapter::to_7bit(e.polyPressure.pressure)));
                break;
            default: break;
            }
        }
    }

    void read_transport(const Steinberg::Vst::ProcessContext* context) {
        using Steinberg::Vst::ProcessContext;
        qor::TransportInfo& info = shared_.transport;
        // Cleared for each rendered block, so a field that the host does not mark as valid this
        // time falls back to its default instead of keeping an old value.
        info = {};
        if (!context) return;
        info.playing = (context->state & ProcessContext::kPlaying) != 0;
        // Keeps the low 32 bits of a signed 64-bit position, so the count wraps: 4294967301
        // becomes 5, and at 48000 Hz this happens after nearly 25 hours. A position of -1, as in a
        // pre-roll, becomes 4294967295.
        info.position_samples = static_cast<std::uint32_t>(static_cast<std::uint64_t>(context->projectTimeSamples));
        // Musical position and tempo are optional in VST3 and hold meaningful values just when
        // their flag is set.
        if (context->state & ProcessContext::kProjectTimeMusicValid)
            adapter::set_beat_position(info, context->projectTimeMusic);
        if (context->state & ProcessContext::kTempoValid) adapter::set_tempo(info, context->tempo);
    }

    // A counted reference while it is set, taken in initialize.
    Steinberg::FUnknown* host_context_ = nullptr;
    // A counted reference while it is set, taken in connect and given up in disconnect, terminate
    // or the destructor.
    Steinberg::Vst::IConnectionPoint* peer_ = nullptr;
    // Stays empty, which is what makes the audio input count 0.
    std::vector<Bus> input_buses_;
    std::vector<Bus> output_buses_;
    Steinberg::Vst::IComponentHandler* component_handler_ = nullptr;
    // The same handler's second interface, or null if the host does not offer it.
    Steinberg::Vst::IComponentHandler2* component_handler2_ = nullptr;
    // Used from both sides: the main thread leaves requests here, and the audio thread takes them
    // and reports the values that came with a block.
    ControllerValues controllers_;

public:
    // Its place among the members matters. It comes after controllers_, which values_changed uses
    // when the core calls back, and before shared_, which is built from it; destruction runs the
    // other way, so shared_ goes before the core.
    P core;

private:
    adapter::AdapterCore<P> shared_{core};
};

// The variant a host gets. For a core without an editor it adds nothing
// (createView answers null); framework/vst3/vst3_plugin_with_editor.h gives
// a core with one its view.
template <adapter::AdaptablePlugin P>
class PluginWithEditor : public Plugin<P> {
public:
    using Plugin<P>::Plugin;
};

} // namespace qor::vst3

#include "framework/vst3/vst3_plugin_with_editor.h"
