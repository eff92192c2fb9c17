// The class id as hosts store it in their projects: the SDK's string of it.
// Built for Linux and for Windows (run under Wine): a project saved on one
// system must find the plug-in on the other.
#include <gtest/gtest.h>

#include <string>

#include "tools/hosts/vst3_host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using morvane_tool::Vst3Module;

constexpr const char* kStoredId = "4D6F7276616E65334F726C656E77616C";

std::string string_of(const TUID id) {
    FUID::String text{};
    FUID::fromTUID(id).toString(text);
    return text;
}

template <class I> I* query(FUnknown& from) {
    void* p = nullptr;
    return from.queryInterface(I::iid, &p) == kResultOk ? static_cast<I*>(p) : nullptr;
}

// Every piece of class information shows the one string, and a host that
// creates the plug-in from that stored string gets it.
TEST(Vst3ClassId, EveryPathShowsTheStringHostsStore) {
    Vst3Module module(MORVANE_VST3_PATH);
    IPluginFactory& factory = module.factory();
    PClassInfo info{};
    ASSERT_EQ(factory.getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(string_of(info.cid), kStoredId);
    IPluginFactory3* factory3 = query<IPluginFactory3>(factory);
    ASSERT_NE(factory3, nullptr);
    PClassInfo2 info2{};
    ASSERT_EQ(factory3->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(string_of(info2.cid), kStoredId);
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(string_of(wide.cid), kStoredId);
    factory3->release();

    FUID stored;
    ASSERT_TRUE(stored.fromString(kStoredId));
    void* obj = nullptr;
    ASSERT_EQ(factory.createInstance(stored, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    // The component is its own edit controller: it names no other class.
    TUID controller{};
    EXPECT_EQ(component->getControllerClassId(controller), kNotImplemented);
    IEditController* edit = query<IEditController>(*component);
    ASSERT_NE(edit, nullptr);
    edit->release();
    component->release();
}

} // namespace
