#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>

#include "framework/adapter/desktop_zoom.h"
#include "framework/adapter/editor_of.h"
#include "framework/gui/scale.h"

namespace qor::adapter {

// An editor that draws at every zoom: built at one, moved to another in
// place, and asking the host through ask_host_to_resize when its user picks
// one. Sizes are device pixels; kWidth x kHeight is its layout size.
template <class E, class P>
concept ZoomableEditor = std::constructible_from<E, P&, Scale> &&
                         requires(E& e, const E& ce, P& p, Scale s, std::optional<Scale> source) {
                             { ce.zoom() } -> std::same_as<Scale>;
                             e.set_zoom(s);
                             { E::choose_zoom(p, source, source) } -> std::same_as<Scale>;
                             { E::device_size_at(s) } -> std::same_as<Size>;
                             e.ask_host_to_resize = std::function<bool(Size)>{};
                         };

// The zoom of one editor's place in a host (a CLAP instance, a VST3 view),
// with the arithmetic both standards share. The zoom is chosen when first
// asked for (the user's remembered choice, else the host's factor, else the
// desktop's, read then), chosen again when the host gives a factor, and
// otherwise follows the editor: a size the host sets or a zoom the user
// picked. Sizes snap to the sizes of zoom steps; a proposal smaller than
// the smallest gets the smallest. An editor of one size (not zoomable) keeps
// its layout size whatever the host proposes.
//
// Main thread; choosing may read the desktop's settings (a few round trips
// to the X server).
template <class P>
    requires HasEditor<P>
class EditorZoom {
public:
    using Editor = EditorOf<P>;
    static constexpr bool kZoomable = ZoomableEditor<Editor, P>;
    static constexpr Size kLayout{static_cast<std::int32_t>(Editor::kWidth), static_cast<std::int32_t>(Editor::kHeight)};

    explicit EditorZoom(P& core) : core_(&core) {}
    // The core goes before its last view (VST3): the zoom stays as it is.
    void core_gone() {
        zoom();
        core_ = nullptr;
    }

    Scale zoom() {
        if (!zoom_) zoom_ = choose();
        return *zoom_;
    }
    Size device_size() { return size_at(zoom()); }

    // The host's content scale (1.0 is 100 %), to the nearest step; false,
    // and nothing changes, for a factor that cannot be a zoom.
    bool set_host_factor(double factor) {
        if (!kZoomable || !std::isfinite(factor) || factor <= 0 || factor > kMostFactor) return false;
        host_ = Scale::nearest(factor * 100);
        zoom_ = choose();
        return true;
    }
    // The editor is at this zoom now.
    void follow(Scale zoom) { zoom_ = zoom; }
    // The zoom of this place: an open editor's own, else the one chosen.
    Scale zoom_of(const std::optional<Editor>& editor) {
        if constexpr (kZoomable) {
            if (editor) return editor->zoom();
        }
        return zoom();
    }
    // The zoom from now on, and an open editor's.
    void apply(std::optional<Editor>& editor, Scale zoom) {
        follow(zoom);
        if constexpr (kZoomable) {
            if (editor) editor->set_zoom(zoom);
        }
    }

    static Size size_at(Scale zoom) {
        if constexpr (kZoomable) return Editor::device_size_at(zoom);
        else return kLayout;
    }
    // The zoom whose size fits in a host's proposal (device pixels).
    static Scale fitting(std::int64_t width, std::int64_t height) {
        if constexpr (!kZoomable) return Scale();
        const auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX)); };
        return fitting_scale(kLayout, {clamp(width), clamp(height)});
    }

private:
    // Ten times the normal size: no display needs more, only a broken host gives it.
    static constexpr double kMostFactor = 10;

    Scale choose() {
        if constexpr (!kZoomable) return Scale();
        else {
            if (!core_) return zoom_.value_or(Scale());
            if (!desktop_read_) desktop_ = desktop_zoom();
            desktop_read_ = true;
            return Editor::choose_zoom(*core_, host_, desktop_);
        }
    }

    P* core_;
    std::optional<Scale> zoom_;
    std::optional<Scale> host_;
    std::optional<Scale> desktop_;
    bool desktop_read_ = false;
};

} // namespace qor::adapter
