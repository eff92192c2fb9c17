/*
 * Hands a VST3 host one shared, reference-counted class factory and creates plug-in objects from
 * its list of registered classes. One mutex covers both looking up or building the shared factory
 * and dropping references, so the destructor can clear the shared pointer before another caller
 * sees it. Class queries copy out of the registered entries by index, while creation searches them
 * by class id.
 */
#include "framework/vst3/vst3_factory.h"

#include <cstring>
#include <mutex>

namespace qor::vst3 {

using namespace Steinberg;

namespace {
// Guards the process-wide factory pointer and the last release of the
// factory, so a caller never takes a reference to a factory being destroyed.
std::mutex g_shared_mutex;
PluginFactory* g_shared = nullptr;
} // namespace

PluginFactory::~PluginFactory() {
    // A factory that was not built through shared leaves the pointer to the shared one alone.
    if (g_shared == this) g_shared = nullptr;   // under g_shared_mutex, taken by release
}

IPluginFactory* PluginFactory::shared(PluginFactory* (*make)()) {
    std::lock_guard lock(g_shared_mutex);
    if (g_shared) {
        g_shared->FObject::addRef();
        return g_shared;
    }
    // make runs with the mutex held, so it must not call shared or release a factory: the mutex is
    // not recursive. If it throws, the caller gets null and the next call tries again.
    try {
        g_shared = make();
    } catch (...) {
        g_shared = nullptr;
    }
    return g_shared;
}

uint32 PLUGIN_API PluginFactory::release() {
    // The last release deletes this object before the lock is dropped, which works because the
    // mutex is not a member.
    std::lock_guard lock(g_shared_mutex);
    return FObject::release();
}

void PluginFactory::register_class(const PClassInfo2& info, CreateFunction create) {
    classes_.push_back({info, create});
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    std::memcpy(info, &info_, sizeof info_);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    // entry yields null for a negative or too large index.
    const Entry* e = entry(index);
    if (!e || !info) return kInvalidArgument;
    std::memcpy(info->cid, e->info.cid, sizeof(TUID));
    info->cardinality = e->info.cardinality;
    strncpy8(info->category, e->info.category, PClassInfo::kCategorySize);
    strncpy8(info->name, e->info.name, PClassInfo::kNameSize);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const Entry* e = entry(index);
    if (!e || !info) return kInvalidArgument;
    std::memcpy(info, &e->info, sizeof e->info);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const Entry* e = entry(index);
    if (!e || !info) return kInvalidArgument;
    info->fromAscii(e->info);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const Entry& e : classes_) {
        // The class id is raw bytes, not a terminated string, hence memcmp; with duplicate ids the
        // first registered class wins.
        if (std::memcmp(e.info.cid, cid, sizeof(TUID)) != 0) continue;
        FUnknown* instance = nullptr;
        try {
            instance = e.create(nullptr);
        } catch (...) {
            instance = nullptr;
        }
        if (!instance) return kOutOfMemory;
        // On success the count goes from 1 to 2 and back to 1; on failure the release below takes
        // it to 0 and destroys the instance.
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();   // the caller holds the reference queryInterface added
        if (result != kResultOk) *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

} // namespace qor::vst3
