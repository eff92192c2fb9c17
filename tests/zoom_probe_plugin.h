#pragma once

// A plug-in for the adapters' zoom calls: a core with one parameter and an
// editor that keeps the editor's contract with the adapters (built at a
// zoom, moved to another with set_zoom, asking the host when its user picks
// one) and shows the parameter's value as the colour of its whole window, so
// a test sees on the screen that it still paints and follows the host. The
// window is made at the device size of the zoom the editor starts at; a
// later set_zoom gives the open native window the new device size (its
// pixels stay those of the first zoom, which the tests do not look at).
// Everything it was asked is recorded for the tests.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

#include "framework/adapter/changed_ids.h"
#include "framework/adapter/editor_of.h"
#include "framework/chunk/state_map.h"
#include "framework/gui/control.h"
#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/scale.h"
#include "framework/host.h"
#include "framework/params/parameter.h"
#include "platform/exclusive_lock.h"

namespace zoom_probe {

class Editor;

struct Core {
    explicit Core(qor::IHost&) {}

    std::span<qor::Parameter* const> parameters() const { return params; }
    void push_event(const qor::Event&) {}
    void clear_events() {}
    void apply(std::uint32_t) {}
    void queue_key(std::uint32_t) {}
    void apply_pending() {}
    const std::vector<std::uint32_t>& edited_keys() const { return edited; }
    void set_sample_rate(double) {}
    void reset() {}
    void push_all_settings() {}
    void collect_state(qor::StateMap&, bool) {}
    void apply_state(const qor::StateMap&, bool) {}
    platform::ExclusiveLock& command_lock() { return lock; }
    template <class T>
    void process(std::span<const qor::AudioBus<T>>, std::span<qor::AudioBus<T>>, std::uint32_t) {}

    qor::ParameterLinear level{3, "Level", "", 0, 1, 0};
    std::array<qor::Parameter*, 1> params{&level};
    std::vector<std::uint32_t> edited;
    platform::ExclusiveLock lock;
    qor::adapter::ChangedIds<8> host_changes;
    Editor* editor = nullptr;   // the open editor, for the tests
};

// The colour the window shows for a level of 0 .. 1.
inline std::uint32_t colour_of(float level) {
    const auto red = static_cast<std::uint32_t>(level * 255.0f + 0.5f);
    return 0xFF000000u | red << 16 | 0x4080u;
}

class Editor : public qor::Editor {
public:
    static constexpr std::uint32_t kWidth = 1046;
    static constexpr std::uint32_t kHeight = 674;

    // The user's remembered choice, and the sources the last choice had.
    static inline std::optional<qor::Scale> remembered;
    static inline std::optional<qor::Scale> last_host, last_system;
    static inline int choices = 0;

    static qor::Size device_size_at(qor::Scale zoom) {
        return zoom.to_device(qor::Size{static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)});
    }
    static qor::Scale choose_zoom(Core&, std::optional<qor::Scale> host, std::optional<qor::Scale> system) {
        ++choices;
        last_host = host;
        last_system = system;
        return remembered ? *remembered : host ? *host : system ? *system : qor::Scale();
    }

    Editor(Core& core, qor::Scale zoom = {})
        : qor::Editor(static_cast<std::uint32_t>(device_size_at(zoom).width),
                      static_cast<std::uint32_t>(device_size_at(zoom).height)),
          core_(core), zoom_(zoom), face_(*this) {
        root = &face_;
        core.editor = this;
    }
    ~Editor() override { core_.editor = nullptr; }

    qor::Scale zoom() const { return zoom_; }
    void set_zoom(qor::Scale zoom) {
        if (zoom == zoom_) return;
        zoom_ = zoom;
        zooms_set.push_back(zoom);
        resize_native(device_size_at(zoom));
    }

    // The user picks a zoom in the editor's menu: remembered, then asked for.
    void pick(qor::Scale zoom) {
        remembered = zoom;
        if (ask_host_to_resize && ask_host_to_resize(device_size_at(zoom))) set_zoom(zoom);
    }

    void refresh_all() { face_.invalidate(); }
    void idle() override {
        core_.host_changes.take([&](std::uint32_t) { face_.invalidate(); });
    }

    std::function<bool(qor::Size device)> ask_host_to_resize;
    std::vector<qor::Scale> zooms_set;   // by set_zoom, in order

private:
    struct Face : qor::Control {
        explicit Face(Editor& e)
            : Control(e, 0, 0, static_cast<std::int32_t>(e.width), static_cast<std::int32_t>(e.height)), owner(e) {}
        void draw(qor::Canvas canvas, qor::Rect clip) override {
            qor::fill_rect(canvas, clip, colour_of(owner.core_.level.get()));
        }
        Editor& owner;
    };

    void resize_native(qor::Size size) {
        if (!is_open()) return;
#ifdef _WIN32
        SetWindowPos(reinterpret_cast<HWND>(native_handle()), nullptr, 0, 0, size.width, size.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
#else
        if (Display* display = XOpenDisplay(nullptr)) {
            XResizeWindow(display, static_cast<::Window>(native_handle()), static_cast<unsigned>(size.width),
                          static_cast<unsigned>(size.height));
            XSync(display, False);
            XCloseDisplay(display);
        }
#endif
    }

    Core& core_;
    qor::Scale zoom_;
    Face face_;
};

} // namespace zoom_probe

template <>
struct qor::adapter::EditorFor<zoom_probe::Core> {
    using type = zoom_probe::Editor;
};
