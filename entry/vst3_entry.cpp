// The VST3 face of the Morvane3 library: its factory, class and exported entries.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/vst3/vst3_factory.h"
#include "framework/vst3/vst3_plugin.h"

namespace {

using Adapter = qor::vst3::PluginWithEditor<Morvane::Plugin>;

// Hosts store the class id in their projects as the SDK's string of it,
// 4D6F7276616E65334F726C656E77616C, which never changes. INLINE_UID lays the
// bytes out in COM order on Windows, so that both systems show that string.
constexpr Steinberg::TUID kClassId = INLINE_UID(0x4D6F7276, 0x616E6533, 0x4F726C65, 0x6E77616C);

Steinberg::FUnknown* create_adapter(void*) {
    return static_cast<Steinberg::Vst::IComponent*>(new Adapter());
}

qor::vst3::PluginFactory* make_factory() {
    auto* factory = new qor::vst3::PluginFactory(Steinberg::PFactoryInfo(
        "Orlenwald Engineering", "https://orlenwald.com", "support@orlenwald.com", Steinberg::PFactoryInfo::kUnicode));
    try {
        factory->register_class(Steinberg::PClassInfo2(kClassId, Steinberg::PClassInfo::kManyInstances,
                                                        kVstAudioEffectClass, "Morvane3", 0, "Instrument|Synth", "",
                                                        "3.0.0alpha", "VST 3.7.9"),
                                create_adapter);
    } catch (...) {
        factory->release();
        throw;
    }
    return factory;
}

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return qor::vst3::PluginFactory::shared(make_factory);
}

// Hosts call these around loading and unloading the library.
#ifdef _WIN32
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
#endif

} // extern "C"
