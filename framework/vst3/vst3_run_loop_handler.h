#pragma once

#include <base/source/fobject.h>
#include <pluginterfaces/gui/iplugview.h>

#include "framework/adapter/host_boundary.h"
#include "framework/gui/window.h"

namespace qor::vst3 {

// What a view registers with the host's Linux run loop: the 16 ms timer and
// the watch on its window's X connection. The run loop may hold on to it
// (it is reference counted), so the view detaches it from the window before
// the window goes; a detached handler does nothing.
class RunLoopHandler : public Steinberg::FObject,
                       public Steinberg::Linux::ITimerHandler,
                       public Steinberg::Linux::IEventHandler {
public:
    explicit RunLoopHandler(qor::Window& window) : window_(&window) {}

    void detach() { window_ = nullptr; }

    OBJ_METHODS(RunLoopHandler, FObject)
    REFCOUNT_METHODS(FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
        DEF_INTERFACE(Steinberg::Linux::IEventHandler)
    END_DEFINE_INTERFACES(FObject)

    // Events are dispatched on the tick too: a host may fire timers only.
    void PLUGIN_API onTimer() override {
        if (!window_) return;
        adapter::guarded([this] {
            window_->dispatch_events();
            window_->tick();
        });
    }
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor) override {
        if (window_) adapter::guarded([this] { window_->dispatch_events(); });
    }

private:
    qor::Window* window_;
};

} // namespace qor::vst3
