#pragma once

#include <cstdint>
#include <vector>

#include <pluginterfaces/gui/iplugview.h>

#include "tools/hosts/host_loop.h"

namespace morvane_tool {

// The frame a host gives a plug-in's view, with the Linux run loop views
// find through it: their timers and descriptor handlers go into a HostLoop.
// The frame holds a reference to every handler while it is registered.
// Windows has no run loop interface: views there run on window messages.
class PlugFrame final : public Steinberg::IPlugFrame
#if SMTG_OS_LINUX
    , public Steinberg::Linux::IRunLoop
#endif
{
public:
    explicit PlugFrame(HostLoop& loop) : loop_(loop) {}
    ~PlugFrame();
    PlugFrame(const PlugFrame&) = delete;
    PlugFrame& operator=(const PlugFrame&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // The host's object: its life is the host's business.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Refused unless accept_resizes; an accepted size goes to the view's
    // onSize before the answer, as the standard asks.
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

#if SMTG_OS_LINUX
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
#endif

    std::size_t event_handler_count() const { return event_handlers_.size(); }
    std::size_t timer_count() const { return timers_.size(); }
    int event_handlers_registered = 0;
    int timers_registered = 0;
    int resize_requests = 0;
    bool accept_resizes = false;
    Steinberg::ViewRect last_resize{};   // the size last asked for

private:
#if SMTG_OS_LINUX
    struct EventHandler {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        std::uint32_t id;
    };
#else
    struct EventHandler {};
    struct Timer {};
#endif

    HostLoop& loop_;
    std::vector<EventHandler> event_handlers_;
    std::vector<Timer> timers_;
};

} // namespace morvane_tool
