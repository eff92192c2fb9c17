#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include <base/source/fobject.h>
#include <pluginterfaces/gui/iplugview.h>

#include "framework/adapter/adaptable_plugin.h"
#include "framework/adapter/editor_of.h"
#include "framework/adapter/host_boundary.h"
#ifndef _WIN32
#include "framework/vst3/vst3_run_loop_handler.h"
#endif

namespace qor::vst3 {

template <adapter::AdaptablePlugin P>
class PluginWithEditor;

// The editor as a VST3 host sees it: a view of fixed size whose editor
// window exists between attached and removed, embedded in the host's window.
// On Linux that is an X11 window driven by the host's run loop (IRunLoop,
// offered by the frame); a Win32 window (HWND) runs on the system's message
// loop and its own timer.
//
// The view does not keep its adapter alive: the adapter tells its views when
// it goes, and they close their editors then.
template <class P>
class PlugView : public Steinberg::FObject, public Steinberg::IPlugView {
public:
    using Editor = adapter::EditorOf<P>;
    using tresult = Steinberg::tresult;
    static constexpr std::uint64_t kTimerPeriodMs = 16;

    // Reference count 1, as a host expects from createView.
    explicit PlugView(PluginWithEditor<P>& adapter) : adapter_(&adapter) { adapter.view_created(*this); }
    ~PlugView() override {
        close();
        if (adapter_) adapter_->view_destroyed(*this);
    }
    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    OBJ_METHODS(PlugView, FObject)
    REFCOUNT_METHODS(FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugView)
    END_DEFINE_INTERFACES(FObject)

    Editor* editor() { return editor_ ? &*editor_ : nullptr; }

    // The adapter is going: the editor, which uses its core, goes first.
    void adapter_gone() {
        close();
        adapter_ = nullptr;
    }

    // ---- IPlugView

    tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override {
#ifdef _WIN32
        const char* supported = Steinberg::kPlatformTypeHWND;
#else
        const char* supported = Steinberg::kPlatformTypeX11EmbedWindowID;
#endif
        return type && std::strcmp(type, supported) == 0 ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override {
        if (isPlatformTypeSupported(type) != Steinberg::kResultOk) return Steinberg::kResultFalse;
        if (!parent) return Steinberg::kInvalidArgument;
        if (!adapter_) return Steinberg::kResultFalse;
        const tresult result = adapter::guarded(Steinberg::kInternalError, [&]() -> tresult {
            close();
            editor_.emplace(adapter_->core);
            if (!editor_->open(reinterpret_cast<std::uintptr_t>(parent))) {
                editor_.reset();
                return Steinberg::kResultFalse;
            }
            editor_->refresh_all();
            // Without a run loop nothing drives the editor: it shows what this
            // first tick paints and never changes.
            if (!connect_run_loop()) editor_->tick();
            adapter_->view_attached(*this);
            return Steinberg::kResultOk;
        });
        if (result != Steinberg::kResultOk) adapter::guarded([this] { close(); });
        return result;
    }

    tresult PLUGIN_API removed() override {
        adapter::guarded([this] { close(); });
        return Steinberg::kResultOk;
    }

    // Keys and the wheel reach the editor from its own window.
    tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
        return Steinberg::kResultFalse;
    }
    tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
        return Steinberg::kResultFalse;
    }
    tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultFalse; }

    tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override {
        if (!size) return Steinberg::kInvalidArgument;
        *size = rect_;
        return Steinberg::kResultOk;
    }
    // The host's rectangle is remembered; the editor keeps its one size.
    tresult PLUGIN_API onSize(Steinberg::ViewRect* size) override {
        if (!size) return Steinberg::kInvalidArgument;
        rect_ = *size;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override {
        frame_ = frame;
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect*) override { return Steinberg::kResultFalse; }

private:
#ifdef _WIN32
    bool connect_run_loop() { return true; }   // the window's own timer drives it
    void disconnect_run_loop() {}
#else
    // Registers the timer and the connection's watch with the frame's run
    // loop; false when the frame offers none.
    bool connect_run_loop() {
        if (!frame_) return false;
        void* loop = nullptr;
        if (frame_->queryInterface(Steinberg::Linux::IRunLoop::iid, &loop) != Steinberg::kResultOk || !loop) return false;
        run_loop_ = static_cast<Steinberg::Linux::IRunLoop*>(loop);
        handler_ = new RunLoopHandler(*editor_);
        run_loop_->registerTimer(handler_, kTimerPeriodMs);
        if (editor_->event_fd() >= 0) run_loop_->registerEventHandler(handler_, editor_->event_fd());
        return true;
    }

    void disconnect_run_loop() {
        if (run_loop_ && handler_) {
            run_loop_->unregisterTimer(handler_);
            run_loop_->unregisterEventHandler(handler_);
        }
        if (run_loop_) run_loop_->release();
        run_loop_ = nullptr;
        if (handler_) {
            handler_->detach();
            handler_->release();
            handler_ = nullptr;
        }
    }
#endif

    void close() {
        disconnect_run_loop();
        if (adapter_) adapter_->view_removed(*this);
        editor_.reset();   // closes the window
    }

    PluginWithEditor<P>* adapter_;
    std::optional<Editor> editor_;
    Steinberg::ViewRect rect_{0, 0, static_cast<Steinberg::int32>(Editor::kWidth),
                              static_cast<Steinberg::int32>(Editor::kHeight)};
    Steinberg::IPlugFrame* frame_ = nullptr;
#ifndef _WIN32
    Steinberg::Linux::IRunLoop* run_loop_ = nullptr;
    RunLoopHandler* handler_ = nullptr;
#endif
};

} // namespace qor::vst3
