#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include <base/source/fobject.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "framework/adapter/adaptable_plugin.h"
#include "framework/adapter/editor_of.h"
#include "framework/adapter/editor_zoom.h"
#include "framework/adapter/host_boundary.h"
#ifndef _WIN32
#include "framework/vst3/vst3_run_loop_handler.h"
#endif

namespace qor::vst3 {

template <adapter::AdaptablePlugin P>
class PluginWithEditor;

// The editor as a VST3 host sees it: a view whose editor window exists
// between attached and removed, embedded in the host's window. On Linux that
// is an X11 window driven by the host's run loop (IRunLoop, offered by the
// frame); a Win32 window (HWND) runs on the system's message loop and its
// own timer.
//
// The view has one zoom (EditorZoom), chosen when the host first asks for
// its size or attaches it, chosen again by setContentScaleFactor, and set by
// onSize to the largest step that fits the host's rectangle; its size is
// always a step's size (device pixels), placed at the host's left and top.
// Every change of size goes through the frame's resizeView first, whose
// onSize applies it; a host that refuses keeps the editor at its size.
//
// The view does not keep its adapter alive: the adapter tells its views when
// it goes, and they close their editors then.
template <class P>
class PlugView : public Steinberg::FObject,
                 public Steinberg::IPlugView,
                 public Steinberg::IPlugViewContentScaleSupport {
public:
    using Editor = adapter::EditorOf<P>;
    using Zoom = adapter::EditorZoom<P>;
    using tresult = Steinberg::tresult;
    static constexpr std::uint64_t kTimerPeriodMs = 16;

    // Reference count 1, as a host expects from createView.
    explicit PlugView(PluginWithEditor<P>& adapter) : adapter_(&adapter), zoom_(adapter.core) {
        adapter.view_created(*this);
    }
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
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(FObject)

    Editor* editor() { return editor_ ? &*editor_ : nullptr; }

    // The adapter is going: the editor, which uses its core, goes first.
    void adapter_gone() {
        close();
        adapter::guarded([this] { zoom_.core_gone(); });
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
            if constexpr (Zoom::kZoomable) {
                editor_.emplace(adapter_->core, zoom_.zoom());
                editor_->ask_host_to_resize = [this](Size device) { return ask_host_to_resize(device); };
            } else {
                editor_.emplace(adapter_->core);
            }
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
        return adapter::guarded(Steinberg::kInternalError, [&] {
            *size = placed(zoom());
            return Steinberg::kResultOk;
        });
    }
    // The host's left and top are kept; its size snaps to the largest step
    // that fits in it, so the editor never draws outside the host's frame
    // (but for a frame smaller than the smallest step).
    tresult PLUGIN_API onSize(Steinberg::ViewRect* size) override {
        if (!size) return Steinberg::kInvalidArgument;
        return adapter::guarded(Steinberg::kInternalError, [&] {
            left_ = size->left;
            top_ = size->top;
            apply_zoom(fitting(*size));
            return Steinberg::kResultOk;
        });
    }

    tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override {
        frame_ = frame;
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API canResize() override { return Zoom::kZoomable ? Steinberg::kResultTrue : Steinberg::kResultFalse; }
    // "if not adjust the rect to the allowed size": the step onSize would take.
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override {
        if (!Zoom::kZoomable) return Steinberg::kResultFalse;
        if (!rect) return Steinberg::kInvalidArgument;
        const Size size = Zoom::size_at(fitting(*rect));
        rect->right = rect->left + size.width;
        rect->bottom = rect->top + size.height;
        return Steinberg::kResultTrue;
    }

    // ---- IPlugViewContentScaleSupport

    // "it needs to scale the width and height of its view by the scale factor
    // and inform the host via a IPlugFrame::resizeView()": an attached editor
    // takes the new zoom through the host's onSize, or keeps its own when the
    // host refuses. The user's remembered choice still comes first.
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
        return adapter::guarded(Steinberg::kInternalError, [&] {
            const Scale before = zoom();
            if (!zoom_.set_host_factor(factor)) return Steinberg::kResultFalse;
            const Scale chosen = zoom_.zoom();
            if (editor_ && chosen != before && !ask_host_to_resize(Zoom::size_at(chosen))) zoom_.follow(before);
            return Steinberg::kResultTrue;
        });
    }

private:
    static Scale fitting(const Steinberg::ViewRect& r) {
        return Zoom::fitting(std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top);
    }
    Steinberg::ViewRect placed(Scale zoom) const {
        const Size size = Zoom::size_at(zoom);
        return {left_, top_, left_ + size.width, top_ + size.height};
    }

    Scale zoom() { return zoom_.zoom_of(editor_); }
    void apply_zoom(Scale zoom) { zoom_.apply(editor_, zoom); }

    // "Afterwards, in the same callstack, the host has to call
    // IPlugView::onSize ()": onSize applies the zoom when the host agrees.
    bool ask_host_to_resize(Size device) {
        if (!frame_) return false;
        Steinberg::ViewRect wanted{left_, top_, left_ + device.width, top_ + device.height};
        return frame_->resizeView(this, &wanted) == Steinberg::kResultTrue;
    }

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
        if constexpr (Zoom::kZoomable) {
            if (editor_) zoom_.follow(editor_->zoom());
        }
        editor_.reset();   // closes the window
    }

    PluginWithEditor<P>* adapter_;
    Zoom zoom_;
    std::optional<Editor> editor_;
    Steinberg::int32 left_ = 0, top_ = 0;   // where the host placed the view
    Steinberg::IPlugFrame* frame_ = nullptr;
#ifndef _WIN32
    Steinberg::Linux::IRunLoop* run_loop_ = nullptr;
    RunLoopHandler* handler_ = nullptr;
#endif
};

} // namespace qor::vst3
