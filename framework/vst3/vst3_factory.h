#pragma once

#include <vector>

#include <base/source/fobject.h>
#include <pluginterfaces/base/ipluginbase.h>

namespace qor::vst3 {

// Builds one instance of a class with one reference held by the caller.
using CreateFunction = Steinberg::FUnknown* (*)(void* context);

// The class factory a VST3 library hands its host: factory information and
// a list of classes, each with the function that creates it.
class PluginFactory final : public Steinberg::FObject, public Steinberg::IPluginFactory3 {
public:
    explicit PluginFactory(const Steinberg::PFactoryInfo& info) : info_(info) {}
    ~PluginFactory() override;
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    void register_class(const Steinberg::PClassInfo2& info, CreateFunction create);

    // The process-wide factory: the first call builds it with make and hands
    // over that first reference; later calls add a reference to the same
    // object. When the last reference goes, the next call builds a new one.
    static Steinberg::IPluginFactory* shared(PluginFactory* (*make)());

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override { return static_cast<Steinberg::int32>(classes_.size()); }
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown*) override { return Steinberg::kNotImplemented; }

    OBJ_METHODS(PluginFactory, FObject)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    struct Entry {
        Steinberg::PClassInfo2 info;
        CreateFunction create;
    };
    const Entry* entry(Steinberg::int32 index) const {
        return index >= 0 && static_cast<std::size_t>(index) < classes_.size() ? &classes_[static_cast<std::size_t>(index)] : nullptr;
    }

    Steinberg::PFactoryInfo info_;
    std::vector<Entry> classes_;
};

} // namespace qor::vst3
