/*
 * Answers a plug-in view's calls on the host: a resize request leads straight back into the view,
 * and on Linux its timers and descriptor handlers are passed on to the HostLoop. Each registration
 * takes one reference on the handler and its removal gives it back, since the loop's callbacks
 * capture only the bare pointer. The loop must outlive the frame, because the destructor still
 * removes entries from it.
 */
#include "tools/hosts/vst3_plug_frame.h"

#include <algorithm>
#include <chrono>

namespace morvane_tool {

using namespace Steinberg;

PlugFrame::~PlugFrame() {
#if SMTG_OS_LINUX
    while (!event_handlers_.empty()) unregisterEventHandler(event_handlers_.back().handler);
    while (!timers_.empty()) unregisterTimer(timers_.back().handler);
#endif
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
#if SMTG_OS_LINUX
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
#endif
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* size) {
    // Counted before the checks, so refused and malformed requests are included.
    ++resize_requests;
    if (!view || !size) return kInvalidArgument;
    last_resize = *size;
    if (!accept_resizes) return kResultFalse;
    // The view gets a copy, so nothing it writes there reaches last_resize or the caller's
    // rectangle.
    ViewRect taken = *size;
    return view->onSize(&taken) == kResultOk ? kResultTrue : kResultFalse;
}

#if SMTG_OS_LINUX
tresult PLUGIN_API PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    // The loop goes first: if it refuses the descriptor, no reference has been taken and nothing
    // needs undoing.
    if (!loop_.add_fd(fd, [handler, fd] { handler->onFDIsSet(fd); })) return kResultFalse;
    handler->addRef();
    event_handlers_.push_back({handler, fd});
    ++event_handlers_registered;
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
    bool found = false;
    std::erase_if(event_handlers_, [&](const EventHandler& e) {
        if (e.handler != handler) return false;
        // The descriptor leaves the loop before the release, which may destroy the handler.
        loop_.remove_fd(e.fd);
        e.handler->release();
        found = true;
        return true;
    });
    return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0) return kInvalidArgument;
    handler->addRef();
    const std::uint32_t id = loop_.add_timer(std::chrono::milliseconds(milliseconds), [handler] { handler->onTimer(); });
    timers_.push_back({handler, id});
    ++timers_registered;
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterTimer(Linux::ITimerHandler* handler) {
    bool found = false;
    std::erase_if(timers_, [&](const Timer& t) {
        if (t.handler != handler) return false;
        loop_.remove_timer(t.id);
        t.handler->release();
        found = true;
        return true;
    });
    return found ? kResultOk : kResultFalse;
}
#endif

} // namespace morvane_tool
